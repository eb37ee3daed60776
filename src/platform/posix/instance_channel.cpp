#include "platform/instance_channel.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/unique_fd.hpp"

namespace qlm::platform {
namespace {

bool make_address(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.data(), path.size());
  return true;
}

void set_timeouts(int fd, int seconds) {
  timeval tv{seconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::optional<std::string> read_all(int fd) {
  std::string out;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return out;
    out.append(buf, static_cast<std::size_t>(n));
    if (out.size() > kInstanceMessageMax) return std::nullopt;
  }
}

bool peer_is_this_user(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

// Whether a listener is at the socket file now: a connect that is taken or queued says so, one
// refused says the file's owner is not listening (still binding, or gone).
enum class AtAddress { nothing, listening, refused };
AtAddress probe(const sockaddr_un& addr) {
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return AtAddress::listening;  // nothing to decide by: the bind says
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0)
    return AtAddress::listening;
  if (errno == ECONNREFUSED) return AtAddress::refused;
  if (errno == ENOENT) return AtAddress::nothing;
  return AtAddress::listening;  // EAGAIN: its queue is full; anything else: not ours to remove
}

// A socket file left by an instance that is gone: removed only when it is this user's socket.
// Called only under the start lock, with nobody listening there.
void remove_stale_socket(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::getuid())
    ::unlink(path.c_str());
}

// Every start holds ADDRESS.lock from its look at the address until it listens there, so a socket
// file whose owner refuses a connect while this lock is held is one nobody will serve. Taken with
// a bound: a start held still (stopped, in a debugger) while binding makes this one give up.
[[nodiscard]] std::expected<UniqueFd, InstanceListener::ListenError> take_start_lock(
    const std::string& address) {
  using Failure = InstanceListener::Failure;
  UniqueFd fd(::open((address + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return std::unexpected(InstanceListener::ListenError{Failure::failed, std::strerror(errno)});
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kHandOverSeconds);
  while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR)
      return std::unexpected(InstanceListener::ListenError{Failure::failed, std::strerror(errno)});
    if (std::chrono::steady_clock::now() >= until)
      return std::unexpected(
          InstanceListener::ListenError{Failure::busy, "another start holds the channel and does not go on"});
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return fd;
}

class SocketListener final : public InstanceListener {
 public:
  SocketListener(UniqueFd listen_fd, int wake_read, int wake_write, std::string path, ino_t inode)
      : listen_(std::move(listen_fd)),
        wake_read_(wake_read),
        wake_write_(wake_write),
        path_(std::move(path)),
        inode_(inode) {}
  ~SocketListener() override {
    listen_.reset();
    give_up_address();
  }

  std::optional<std::string> next(const Taker& take) override {
    for (;;) {
      if (stopped_.load()) return closed();
      pollfd fds[2] = {{static_cast<int>(listen_.get()), POLLIN, 0},
                       {static_cast<int>(wake_read_.get()), POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return std::nullopt;
      }
      if (fds[1].revents) return closed();
      if (!(fds[0].revents & POLLIN)) continue;
      UniqueFd conn(::accept4(listen_.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (!conn) continue;
      set_timeouts(conn.get(), 2);
      if (!peer_is_this_user(conn.get())) continue;
      auto text = read_all(conn.get());
      // The receipt says the running instance acted on it, so it waits for the taker.
      if (!text || !take(*text)) continue;
      write_all(conn.get(), "ok");
      return text;
    }
  }

  void stop() override {
    stopped_.store(true);
    give_up_address();
    [[maybe_unused]] auto ignored = ::write(wake_write_.get(), "x", 1);
  }

 private:
  // Starts still queued are refused (their connection resets), so they start on their own.
  std::optional<std::string> closed() {
    listen_.reset();
    return std::nullopt;
  }
  // Unlinks the socket's name unless a later listener has bound its own there meanwhile.
  void give_up_address() {
    std::lock_guard lock(address_mutex_);
    if (address_given_up_) return;
    address_given_up_ = true;
    struct stat st {};
    if (::lstat(path_.c_str(), &st) == 0 && st.st_ino == inode_) ::unlink(path_.c_str());
  }

  UniqueFd listen_;
  UniqueFd wake_read_;
  UniqueFd wake_write_;
  std::string path_;
  ino_t inode_;
  std::atomic<bool> stopped_{false};
  std::mutex address_mutex_;
  bool address_given_up_ = false;
};

}  // namespace

std::string instance_channel_address(const std::filesystem::path& folder, std::string_view name) {
  // A path over the socket limit is still answered: listening there then says why it fails.
  return (folder / (std::string(name) + ".sock")).native();
}

HandOver send_to_instance(const std::string& address, std::string_view message) {
  sockaddr_un addr;
  if (!make_address(address, addr)) return HandOver::none_listening;
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return HandOver::none_listening;
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
    return HandOver::none_listening;
  set_timeouts(fd.get(), kHandOverSeconds);
  const bool sent = write_all(fd.get(), message);
  ::shutdown(fd.get(), SHUT_WR);
  std::string ack;
  bool timed_out = false;
  char buf[4];
  for (;;) {
    const ssize_t n = ::recv(fd.get(), buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    timed_out = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    if (n <= 0) break;
    ack.append(buf, static_cast<std::size_t>(n));
    if (ack.size() >= 2) break;
  }
  if (sent && ack.starts_with("ok")) return HandOver::taken;
  return timed_out ? HandOver::unanswered : HandOver::none_listening;
}

std::expected<std::unique_ptr<InstanceListener>, InstanceListener::ListenError> InstanceListener::listen(
    const std::string& address) {
  sockaddr_un addr;
  if (!make_address(address, addr))
    return std::unexpected(ListenError{Failure::failed, "the channel path is too long"});
  auto start_lock = take_start_lock(address);
  if (!start_lock) return std::unexpected(start_lock.error());
  switch (probe(addr)) {
    case AtAddress::listening:
      return std::unexpected(ListenError{Failure::in_use, "another listener holds the channel"});
    case AtAddress::refused:
      remove_stale_socket(address);
      break;
    case AtAddress::nothing:
      break;
  }
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return std::unexpected(ListenError{Failure::failed, std::strerror(errno)});
  const mode_t old_mask = ::umask(077);
  const int bound = ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  ::umask(old_mask);
  if (bound != 0) {
    const int err = errno;
    return std::unexpected(
        ListenError{err == EADDRINUSE ? Failure::in_use : Failure::failed, std::strerror(err)});
  }
  ::chmod(address.c_str(), 0600);
  struct stat bound_st {};
  ::lstat(address.c_str(), &bound_st);
  int wake[2];
  if (::listen(fd.get(), 8) != 0 || ::pipe2(wake, O_CLOEXEC) != 0) {
    const int err = errno;
    ::unlink(address.c_str());
    return std::unexpected(ListenError{Failure::failed, std::strerror(err)});
  }
  return std::make_unique<SocketListener>(std::move(fd), wake[0], wake[1], address, bound_st.st_ino);
}

}  // namespace qlm::platform
