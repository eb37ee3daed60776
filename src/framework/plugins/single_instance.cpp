#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "framework/app.hpp"
#include "framework/plugins/builtin_plugins.hpp"
#include "platform/json_read.hpp"

namespace qlm::fw {
namespace {

constexpr std::size_t kMaxMessage = 1 << 20;
// How long a second start waits for the running instance to take its command line.
constexpr int kHandOverSeconds = 5;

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
    if (out.size() > kMaxMessage) return std::nullopt;
  }
}

bool peer_is_this_user(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

// A socket file left by an instance that is gone: removed only when it is this user's socket.
void remove_stale_socket(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::getuid()) ::unlink(path.c_str());
}

enum class HandOver { none_listening, taken, unanswered };

// Sends the command line to a running instance and waits a few seconds for its answer.
HandOver hand_over(const sockaddr_un& addr, const std::vector<std::string>& args) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return HandOver::none_listening;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return HandOver::none_listening;
  }
  set_timeouts(fd, kHandOverSeconds);
  std::error_code ec;
  Json message{{"args", args}, {"cwd", std::filesystem::current_path(ec).string()}};
  const bool sent = write_all(fd, message.dump(-1, ' ', false, Json::error_handler_t::replace));
  ::shutdown(fd, SHUT_WR);
  std::string ack;
  bool timed_out = false;
  char buf[4];
  for (;;) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    timed_out = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    if (n <= 0) break;
    ack.append(buf, static_cast<std::size_t>(n));
    if (ack.size() >= 2) break;
  }
  ::close(fd);
  if (sent && ack.starts_with("ok")) return HandOver::taken;
  // Closed without an answer: that instance is ending; one that stays silent hangs.
  return timed_out ? HandOver::unanswered : HandOver::none_listening;
}

}  // namespace

SingleInstancePlugin::~SingleInstancePlugin() {
  if (wake_fd_[1] >= 0) {
    [[maybe_unused]] auto ignored = ::write(wake_fd_[1], "x", 1);
  }
  if (thread_.joinable()) thread_.join();
  if (listen_fd_ >= 0) {
    ::close(listen_fd_);
    ::unlink(channel_path_.c_str());
  }
  for (int fd : wake_fd_)
    if (fd >= 0) ::close(fd);
}

void SingleInstancePlugin::init(App& app) {
  sockaddr_un addr;
  if (!make_address(channel_path_, addr)) {
    if (!channel_path_.empty()) app.log("single instance: the channel path is too long; running without it");
    return;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    const HandOver handed = hand_over(addr, own_args_);
    if (handed == HandOver::taken) {
      std::fflush(nullptr);
      // The running instance has the command line; this start ends here, as a second start does.
      std::_Exit(0);
    }
    if (handed == HandOver::unanswered) {
      // A launcher holds the channel but does not take the command line (it hangs or is
      // stopped): say so rather than end as if the window had been brought back.
      std::fprintf(stderr,
                   "[launcher] another launcher of this install is running but did not answer within %d s; "
                   "this start ends\n",
                   kHandOverSeconds);
      std::fflush(nullptr);
      std::_Exit(1);
    }
    remove_stale_socket(channel_path_);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    const mode_t old_mask = ::umask(077);
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    ::umask(old_mask);
    if (bound != 0) {
      const int err = errno;
      ::close(fd);
      if (err == EADDRINUSE) continue;  // another start bound it first: hand over to that one
      app.log(std::string("single instance: cannot listen: ") + std::strerror(err));
      return;
    }
    ::chmod(channel_path_.c_str(), 0600);
    if (::listen(fd, 8) != 0 || ::pipe2(wake_fd_, O_CLOEXEC) != 0) {
      ::close(fd);
      ::unlink(channel_path_.c_str());
      return;
    }
    listen_fd_ = fd;
    thread_ = std::thread([this, &app] { serve(app); });
    return;
  }
}

void SingleInstancePlugin::serve(App& app) {
  for (;;) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_fd_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    const int conn = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0) continue;
    set_timeouts(conn, 2);
    if (!peer_is_this_user(conn)) {
      ::close(conn);
      continue;
    }
    auto text = read_all(conn);
    Json message = text ? platform::read_ordered_json(*text).value_or(Json()) : Json();
    std::vector<std::string> args;
    std::string cwd;
    bool valid = message.is_object() && message.contains("args") && message["args"].is_array();
    if (valid) {
      for (const auto& a : message["args"]) {
        if (!a.is_string()) {
          valid = false;
          break;
        }
        args.push_back(a.get<std::string>());
      }
      if (auto c = message.find("cwd"); c != message.end() && c->is_string()) cwd = c->get<std::string>();
    }
    write_all(conn, "ok");
    ::close(conn);
    if (!valid || !callback_) continue;
    app.post_main([this, &app, args = std::move(args), cwd = std::move(cwd)]() mutable {
      callback_(app, std::move(args), std::move(cwd));
    });
  }
}

}  // namespace qlm::fw
