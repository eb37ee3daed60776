#pragma once
// The tests' fake services as one process (tests/fakes/network), started for a test that drives
// the launcher through its screens, and scripted over its plain-HTTP control listener, as the
// browser tests script it.
#include <fcntl.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "support/tied_child.hpp"

namespace qlm::test {

class FakeNetworkProcess {
 public:
  // Starts the program and waits (a minute at most) for its first line, the JSON of its
  // addresses; `ready()` is null when it did not come. The program ends with the test process,
  // even one that dies without its clean-up.
  explicit FakeNetworkProcess(const std::string& program) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = start_tied({program}, -1, out[1]);
    ::close(out[1]);
    if (pid_ <= 0) {
      ::close(out[0]);
      pid_ = 0;
      return;
    }
    std::string line;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
      pollfd p{out[0], POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      char buf[512];
      const ssize_t n = ::read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      line.append(buf, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    auto parsed = nlohmann::json::parse(line.substr(0, line.find('\n')), nullptr, false);
    if (parsed.is_object()) ready_ = std::move(parsed);
  }
  ~FakeNetworkProcess() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  FakeNetworkProcess(const FakeNetworkProcess&) = delete;
  FakeNetworkProcess& operator=(const FakeNetworkProcess&) = delete;

  [[nodiscard]] const nlohmann::json& ready() const { return ready_; }
  [[nodiscard]] std::string service(const std::string& name) const {
    return ready_["services"].value(name, "");
  }
  [[nodiscard]] std::string ca_bundle() const { return ready_.value("caBundle", ""); }

  // POSTs `body` to a control route ("/pay/keep-book"); the answer's JSON, or none on a failure.
  std::optional<nlohmann::json> control(const std::string& route,
                                        const nlohmann::json& body = nlohmann::json::object()) {
    httplib::Client client(ready_.value("control", ""));
    client.set_read_timeout(std::chrono::seconds(60));
    auto res = client.Post(route, body.dump(), "application/json");
    if (!res || res->status != 200) return std::nullopt;
    if (res->body.empty()) return nlohmann::json(nullptr);
    auto parsed = nlohmann::json::parse(res->body, nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
  }

 private:
  pid_t pid_ = 0;
  nlohmann::json ready_;
};

}  // namespace qlm::test
