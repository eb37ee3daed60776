#pragma once
// The tests' fake services as one process (tests/fakes/network), started for a test that drives
// the launcher through its screens, and scripted over its plain-HTTP control listener, as the
// browser tests script it.
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>


namespace qlm::test {

class FakeNetworkProcess {
 public:
  // Starts the program and waits for its first line, the JSON of its addresses; `ready()` is
  // null when it did not come.
  explicit FakeNetworkProcess(const std::string& program) {
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string prog = program;
    char* argv[] = {prog.data(), nullptr};
    const bool started = posix_spawn(&pid_, prog.c_str(), &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (!started) {
      ::close(out[0]);
      pid_ = 0;
      return;
    }
    std::string line;
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    auto parsed = nlohmann::json::parse(line, nullptr, false);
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
  [[nodiscard]] std::string service(const std::string& name) const { return ready_["services"].value(name, ""); }
  [[nodiscard]] std::string ca_bundle() const { return ready_.value("caBundle", ""); }

  // POSTs `body` to a control route ("/pay/keep-book"); the answer's JSON, or none on a failure.
  std::optional<nlohmann::json> control(const std::string& route, const nlohmann::json& body = nlohmann::json::object()) {
    httplib::Client client(ready_.value("control", ""));
    client.set_read_timeout(std::chrono::seconds(20));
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
