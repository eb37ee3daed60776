#include "framework/headless/host_listener.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/named_thread.hpp"

namespace qlm::fw::headless {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kWriteWait = std::chrono::seconds(5);
// A wait on the socket is cut in slices, so a listener that stops is not held by a slow peer.
constexpr auto kSlice = std::chrono::milliseconds(100);

// The connection after its head: the bytes already read first, then the socket, until the body's
// deadline.
class ConnectionStream final : public httplib::Stream {
 public:
  ConnectionStream(platform::SocketHandle socket, std::string buffered, Clock::time_point deadline,
                   const std::atomic<bool>& stopping)
      : socket_(socket), buffered_(std::move(buffered)), deadline_(deadline), stopping_(stopping) {
    (void)platform::set_socket_timeout(socket_, platform::SocketWait::send, kWriteWait);
  }
  bool is_readable() const override { return true; }
  // A reader that went away (the page closed) is seen here at once, not at a later write.
  bool is_writable() const override { return !stopping_ && !platform::peer_has_ended(socket_); }
  ssize_t read(char* ptr, size_t size) override {
    if (at_ < buffered_.size()) {
      const std::size_t n = std::min(size, buffered_.size() - at_);
      std::memcpy(ptr, buffered_.data() + at_, n);
      at_ += n;
      return static_cast<ssize_t>(n);
    }
    for (;;) {
      const auto left = deadline_ - Clock::now();
      if (stopping_ || left <= Clock::duration::zero()) return -1;
      if (!platform::set_socket_timeout(socket_, platform::SocketWait::receive,
                                        std::min<Clock::duration>(left, kSlice)))
        return -1;
      const auto n = platform::receive_some(socket_, ptr, size);
      if (n >= 0) return static_cast<ssize_t>(n);
      // A slice that passed with nothing: wait on, within the deadline.
      if (!platform::receive_timed_out()) return -1;
    }
  }
  ssize_t write(const char* ptr, size_t size) override {
    return static_cast<ssize_t>(platform::send_some(socket_, ptr, size));
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 0;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 0;
  }
  socket_t socket() const override { return static_cast<socket_t>(socket_); }

 private:
  platform::SocketHandle socket_;
  std::string buffered_;
  std::size_t at_ = 0;
  Clock::time_point deadline_;
  const std::atomic<bool>& stopping_;
};

// A refusal written straight to the socket: no route has seen the request.
void refuse(platform::SocketHandle socket, std::string_view status) {
  std::string answer = "HTTP/1.1 ";
  answer += status;
  answer +=
      "\r\nContent-Length: 0\r\nConnection: close\r\nX-Content-Type-Options: nosniff\r\n"
      "Cross-Origin-Resource-Policy: same-origin\r\n\r\n";
  (void)platform::set_socket_timeout(socket, platform::SocketWait::send, std::chrono::seconds(1));
  (void)platform::send_some(socket, answer.data(), answer.size());
}

// What the peer still sends is read (a little, briefly) before the close, so the answer is not cut
// off by a reset for bytes left unread.
void drain(platform::SocketHandle socket) {
  const auto until = Clock::now() + std::chrono::milliseconds(200);
  char buffer[16384];
  std::size_t total = 0;
  while (total < 8 * 1024 * 1024 && Clock::now() < until) {
    if (!platform::set_socket_timeout(socket, platform::SocketWait::receive, until - Clock::now())) return;
    const auto n = platform::receive_some(socket, buffer, sizeof buffer);
    if (n <= 0) return;
    total += static_cast<std::size_t>(n);
  }
}

// Whether a head breaks the message rules a host must refuse it for (RFC 9112 §5, §6.3): a field
// line whose name is not a token (white space before its colon, say) or that holds a control byte,
// a Content-Length that is not digits or comes twice, a Transfer-Encoding other than one plain
// "chunked" (the only coding whose end the host can find) or beside a Content-Length, more than one
// Host. Such a request is answered 400 at once rather than read on to a deadline or routed on a
// guess.
bool head_is_malformed(std::string_view head) {
  const auto is_token_char = [](unsigned char c) {
    return std::isalnum(c) ||
           std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
  };
  const auto is_control = [](unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7f; };
  const auto equals_lower = [](std::string_view name, std::string_view lower) {
    return name.size() == lower.size() &&
           std::equal(name.begin(), name.end(), lower.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
  };
  if (const auto end = head.find("\r\n\r\n"); end != std::string_view::npos) head = head.substr(0, end + 2);
  std::size_t lengths = 0, hosts = 0, codings = 0;
  bool request_line = true;
  while (!head.empty()) {
    const auto eol = head.find('\n');
    std::string_view line = head.substr(0, eol);
    head = eol == std::string_view::npos ? std::string_view() : head.substr(eol + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (std::ranges::any_of(line, [&](char c) { return is_control(static_cast<unsigned char>(c)); }))
      return true;
    if (std::exchange(request_line, false)) continue;
    if (line.empty()) continue;
    const auto colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) return true;
    const std::string_view name = line.substr(0, colon);
    if (!std::ranges::all_of(name, [&](char c) { return is_token_char(static_cast<unsigned char>(c)); }))
      return true;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    if (equals_lower(name, "transfer-encoding") && (++codings > 1 || !equals_lower(value, "chunked")))
      return true;
    if (equals_lower(name, "host") && ++hosts > 1) return true;
    if (equals_lower(name, "content-length")) {
      if (++lengths > 1 || value.empty() ||
          !std::ranges::all_of(value, [](char c) { return c >= '0' && c <= '9'; }))
        return true;
    }
  }
  return lengths > 0 && codings > 0;
}

}  // namespace

HostListener::HostListener(std::string thread_prefix, HostLimits limits,
                           platform::PeerAccountCheck peer_account)
    : limits_(limits),
      peer_account_(peer_account),
      pool_(std::make_unique<ElasticPool>(
          ElasticPool::Options{std::move(thread_prefix), limits.max_connections,
                               std::chrono::milliseconds(2000), ElasticPool::AtShutdown::run})) {
  // One request per connection: each head is read here, within its bounds.
  set_keep_alive_max_count(1);
}

HostListener::~HostListener() { stop(); }

std::expected<void, std::string> HostListener::start(int port) {
  auto bound = platform::listen_on_loopback(static_cast<std::uint16_t>(port), 128);
  if (!bound)
    return std::unexpected("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + bound.error());
  listener_ = *bound;
  port_ = listener_.port;
  // The server's own check that it still runs (its streams end once it does not).
  svr_sock_ = static_cast<socket_t>(listener_.handle);
  accept_thread_ = std::thread([this] { accept_loop(); });
  return {};
}

void HostListener::stop() {
  {
    std::lock_guard lock(stop_mutex_);
    if (stopped_) return;
    stopped_ = true;
  }
  stopping_ = true;
  svr_sock_ = INVALID_SOCKET;
  if (accept_thread_.joinable()) {
    platform::wake_loopback_port(static_cast<std::uint16_t>(port_));
    accept_thread_.join();
  }
  platform::close_socket(listener_.handle);
  listener_.handle = platform::kNoSocket;
  pool_->shutdown();
}

void HostListener::accept_loop() {
  platform::name_this_thread("qlm-host-accept");
  while (!stopping_) {
    const platform::Connection next = platform::accept_connection(listener_.handle);
    if (next.broken) break;
    if (next.handle == platform::kNoSocket) continue;
    if (stopping_) {
      platform::close_socket(next.handle);
      break;
    }
    const auto socket = next.handle;
    // The deadline is chosen as the connection comes in, so a crowd of slow peers cannot
    // hold a later one's head up for long.
    if (!pool_->post([this, socket] { serve_connection(socket); })) platform::close_socket(socket);
  }
}

std::optional<std::string> HostListener::read_head(platform::SocketHandle socket,
                                                   std::chrono::milliseconds deadline) {
  const auto until = Clock::now() + deadline;
  std::string head;
  char buffer[4096];
  for (;;) {
    const auto left = until - Clock::now();
    if (stopping_) return std::nullopt;
    if (left <= Clock::duration::zero()) {
      refuse(socket, "408 Request Timeout");
      return std::nullopt;
    }
    if (!platform::set_socket_timeout(socket, platform::SocketWait::receive,
                                      std::min<Clock::duration>(left, kSlice)))
      return std::nullopt;
    const std::size_t room = limits_.max_head_bytes + 4 - std::min(head.size(), limits_.max_head_bytes);
    const auto n = platform::receive_some(socket, buffer, std::min(sizeof buffer, room));
    if (n == 0) return std::nullopt;
    if (n < 0) {
      if (platform::receive_timed_out()) continue;
      return std::nullopt;
    }
    const std::size_t searched_from = head.size() > 3 ? head.size() - 3 : 0;
    head.append(buffer, static_cast<std::size_t>(n));
    const auto end = head.find("\r\n\r\n", searched_from);
    const std::size_t head_size = end == std::string::npos ? head.size() : end + 4;
    if (head_size > limits_.max_head_bytes) {
      refuse(socket, "431 Request Header Fields Too Large");
      return std::nullopt;
    }
    const auto lines = static_cast<std::size_t>(
        std::count(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(head_size), '\n'));
    // The request line and the blank line end are not header lines.
    if (lines > limits_.max_header_lines + 2) {
      refuse(socket, "431 Request Header Fields Too Large");
      return std::nullopt;
    }
    if (end == std::string::npos) continue;
    if (head_is_malformed(head)) {
      refuse(socket, "400 Bad Request");
      return std::nullopt;
    }
    return head;
  }
}

bool HostListener::admit_peer(platform::SocketHandle socket) {
  if (peer_account_(socket) == platform::PeerAccount::own) return true;
  refuse(socket, "403 Forbidden");
  return false;
}

void HostListener::serve_connection(platform::SocketHandle socket) {
  if (stopping_) {
    platform::close_socket(socket);
    return;
  }
  if (!admit_peer(socket)) {
    platform::shutdown_sending(socket);
    drain(socket);
    platform::close_socket(socket);
    return;
  }
  const bool patient = heads_waiting_.fetch_add(1) < limits_.patient_heads;
  auto head = read_head(socket, patient ? limits_.head_deadline : limits_.short_head_deadline);
  heads_waiting_.fetch_sub(1);
  if (head) {
    ConnectionStream stream(socket, std::move(*head), Clock::now() + limits_.body_deadline, stopping_);
    bool closed = false;
    (void)process_request(stream, true, closed, nullptr);
  }
  platform::shutdown_sending(socket);
  drain(socket);
  platform::close_socket(socket);
}

}  // namespace qlm::fw::headless
