// The headless host's limits, spoken to over a plain socket: bodies without a length, chunked
// bodies and their size limit, heads sent a byte at a time, and an event stream whose reader
// stopped reading.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "framework/hosted_app.hpp"

namespace qlm {
namespace {

using fw::Json;
using namespace std::chrono_literals;

std::vector<fw::CommandDecl> table() {
  return {{"set_ui_locale",
           fw::CommandKind::sync,
           {fw::opt_text("locale")},
           [](fw::Call& c) -> fw::CommandResult { return Json(c.opt_text("locale").value_or("none")); },
           nullptr}};
}

// One connection to the window's listener.
class Socket {
 public:
  explicit Socket(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    timeval tv{10, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  ~Socket() { ::close(fd_); }
  bool connected() const { return connected_; }
  bool send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  // Reads until `until` has arrived, the peer closes or nothing comes for 10 s.
  std::string read(std::string_view until = {}) {
    std::string got;
    char buf[65536];
    while (until.empty() || got.find(until) == std::string::npos) {
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
  }

 private:
  int fd_;
  bool connected_ = false;
};

std::string request_head(test::HostedApp& host, const std::string& extra) {
  return "POST /__qlm/ipc/set_ui_locale HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(host.port()) +
         "\r\nX-QLM-Token: " + host.token() + "\r\nContent-Type: application/json\r\nConnection: close\r\n" +
         extra + "\r\n";
}

std::string chunked(const std::string& body) {
  std::string out;
  for (std::size_t at = 0; at < body.size(); at += 1 << 16) {
    const std::string part = body.substr(at, 1 << 16);
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", part.size());
    out += size + part + "\r\n";
  }
  return out + "0\r\n\r\n";
}

TEST(HeadlessBounds, BodiesWithoutALengthReadAsTheirContent) {
  test::HostedApp host(table());
  struct Case {
    const char* name;
    std::string extra_headers, body;
    std::string status_line, answer;
  } cases[] = {
      {"no length, no body", "", "", "HTTP/1.1 200", "\"none\""},
      {"empty chunked body", "Transfer-Encoding: chunked\r\n", chunked(""), "HTTP/1.1 200", "\"none\""},
      {"chunked arguments", "Transfer-Encoding: chunked\r\n", chunked(R"({"locale":"pl"})"), "HTTP/1.1 200",
       "\"pl\""},
      {"chunked, over 4 MiB", "Transfer-Encoding: chunked\r\n",
       chunked(R"({"locale":")" + std::string(4 * 1024 * 1024, 'x') + "\"}"), "HTTP/1.1 413", ""},
  };
  for (const auto& c : cases) {
    Socket s(host.port());
    ASSERT_TRUE(s.connected());
    const auto started = std::chrono::steady_clock::now();
    s.send(request_head(host, c.extra_headers) + c.body);
    const std::string reply = s.read();
    EXPECT_TRUE(reply.starts_with(c.status_line)) << c.name << ": " << reply.substr(0, 200);
    if (!c.answer.empty()) {
      EXPECT_TRUE(reply.ends_with("\r\n\r\n" + c.answer)) << c.name << ": " << reply;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s)
        << c.name;  // answered at once, not at a time-out
  }
  // The host keeps serving.
  EXPECT_EQ(host.call("set_ui_locale", R"({"locale":"de"})"), std::make_pair(200, Json("de")));
}

// Peers without a token that send their heads a byte at a time hold no listener thread for long:
// a call with the token is answered at once beside them, and each of them is closed by the head's
// deadline.
TEST(HeadlessBounds, TricklingPeersHoldNothingUp) {
  test::HostedApp host(table());
  std::vector<std::unique_ptr<Socket>> slow;
  for (int i = 0; i < 40; ++i) {
    slow.push_back(std::make_unique<Socket>(host.port()));
    ASSERT_TRUE(slow.back()->connected());
    slow.back()->send("GET /index.html HTTP/1.1\r\n");
  }
  std::atomic<bool> trickling{true};
  std::thread trickle([&] {
    while (trickling) {
      for (auto& s : slow) s->send("X");
      std::this_thread::sleep_for(100ms);
    }
  });
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(host.call("set_ui_locale", R"({"locale":"fi"})"), std::make_pair(200, Json("fi")));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
  // Every one of them is closed once its head's time is up (a refusal, then the end).
  for (auto& s : slow) {
    const std::string reply = s->read();
    EXPECT_TRUE(reply.empty() || reply.starts_with("HTTP/1.1 408")) << reply.substr(0, 80);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, 9s);
  trickling = false;
  trickle.join();
}

TEST(HeadlessBounds, AStreamThatStopsReadingIsDropped) {
  std::mutex mutex;
  std::vector<std::string> logged;
  test::HostedApp host(table(), {}, [&](fw::App& app) -> std::expected<void, std::string> {
    app.set_log_sink([&](std::string_view line) {
      std::lock_guard lock(mutex);
      logged.emplace_back(line);
    });
    return {};
  });
  Socket s(host.port());
  ASSERT_TRUE(s.connected());
  s.send("GET /__qlm/events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(host.port()) +
         "\r\nX-QLM-Token: " + host.token() + "\r\n\r\n");
  ASSERT_NE(s.read("\r\n\r\n").find("text/event-stream"), std::string::npos);  // subscribed
  // Never read again; far more than the socket buffers and the queue's bound can hold.
  const Json big{{"pad", std::string(64 * 1024, 'p')}};
  auto dropped = [&] {
    std::lock_guard lock(mutex);
    return std::ranges::any_of(logged,
                               [](const std::string& l) { return l.find("stopped reading") != l.npos; });
  };
  for (int i = 0; i < 2000 && !dropped(); ++i) host.app().emit_to("main", "first-run", big);
  EXPECT_TRUE(dropped());
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(std::ranges::count_if(logged,
                                    [](const std::string& l) { return l.find("stopped reading") != l.npos; }),
              1);
  }
  // What was written before the drop can still be read; then the stream ends.
  const auto started = std::chrono::steady_clock::now();
  s.read();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 9s);
  EXPECT_EQ(host.call("set_ui_locale", R"({"locale":"it"})"), std::make_pair(200, Json("it")));
}

}  // namespace
}  // namespace qlm
