#pragma once
// The real launcher as a test starts it on either system: headless, its data, runtime and
// temporary folders in the case's own folder, its main window's address in a ready file; asked
// to close from outside as another launcher asks (SIGTERM on Linux, a close message to its hidden
// window on Windows), and ended for good when the test is done with it.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/launcher_processes.hpp"
#include "framework/json.hpp"
#include "platform/utf8_path.hpp"
#include "support/killable_child.hpp"
#include "support/temp_folder.hpp"
#include "support/build_path.hpp"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace qlm::test {

using namespace std::chrono_literals;

class LauncherProcess {
 public:
  // `errors`: a file that takes the launcher's standard error. `program`: a copy of the launcher
  // (or another spelling of its path) instead of the build's own.
  LauncherProcess(const std::filesystem::path& dir, std::vector<std::string> args,
                  std::optional<std::filesystem::path> errors = std::nullopt,
                  const std::filesystem::path& program = test::build_path(QLM_LAUNCHER_PATH))
      : child_(std::filesystem::absolute(program).string(), args, options(dir, errors)) {
    EXPECT_TRUE(child_.started()) << "the launcher did not start: " << child_.start_failure();
  }
  // A launcher the case left running gets the close request first, and is killed only when it
  // does not end within 10 s.
  ~LauncherProcess() {
    if (!done_ && request_close()) (void)wait_exit(10s);
  }

  std::int64_t pid() const { return child_.pid(); }
  bool suspend() { return child_.suspend(); }
  bool resume() { return child_.resume(); }

  // The close request another launcher of this install sends; false when none was delivered.
  bool request_close() {
    auto [outcome, process] = platform::InstanceProcess::open(static_cast<pid_t>(child_.pid()));
    return process && process->close_windows();
  }

  // The exit code within the limit (-1 for an end by a signal), or none.
  std::optional<int> wait_exit(std::chrono::milliseconds limit) {
    const auto end = child_.wait_for(limit);
    if (!end) return std::nullopt;
    done_ = true;
    return end->killed ? -1 : end->exit_code;
  }

 private:
  static KillableChildOptions options(const std::filesystem::path& dir,
                                      const std::optional<std::filesystem::path>& errors) {
    const auto text = [](const std::filesystem::path& p) { return platform::path_utf8(p); };
    std::vector<std::string> env = {"QLM_WEBVIEW=headless", "QLM_HEADLESS_READY=" + text(dir / "ready.json"),
                                    "LOCALAPPDATA=" + text(dir / "local"), "APPDATA=" + text(dir / "roaming"),
                                    "ASAN_OPTIONS=detect_leaks=0"};
    KillableChildOptions out;
    out.error_file = errors;
#ifdef _WIN32
    // Windows programs need the system's own variables; the runtime folder is the temporary one.
    env.push_back("TMP=" + text(dir / "run"));
    env.push_back("TEMP=" + text(dir / "run"));
    out.environment = environment_with(env);
#else
    // Nothing of the test's own environment (its XDG folders, its test variables) reaches it.
    env.push_back("XDG_RUNTIME_DIR=" + text(dir / "run"));
    env.push_back("HOME=" + text(dir));
    if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
    out.environment = env;
#endif
    return out;
  }

  KillableChild child_;
  bool done_ = false;
};

class SecondStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_.path() / "run");
#ifndef _WIN32
    ::chmod((dir_.path() / "run").c_str(), 0700);
#endif
  }
  std::optional<fw::Json> ready() {
    for (int i = 0; i < 3000; ++i) {
      auto text = read_file(dir_.path() / "ready.json");
      auto j = fw::Json::parse(text, nullptr, false);
      if (j.is_object() && j["windows"].contains("main")) return j;
      std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
  }
  std::string launcher_log() {
    return read_file(dir_.path() / "local" / "QUILLMOR" / "Logs" / "launcher.log");
  }
  std::string exit_log() {
    return read_file(dir_.path() / "local" / "QUILLMOR" / "Logs" / "launcher-exit.log");
  }
  TempFolder dir_;
};

// Follows the main window's event stream on a thread, keeping the events' names.
class EventTap {
 public:
  explicit EventTap(const fw::Json& ready) {
    const std::string url = ready["windows"]["main"]["url"];
    token_ = ready["windows"]["main"]["token"];
    port_ = std::stoi(url.substr(url.rfind(':') + 1));
    client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
    // Past the stream's keep-alive: a stream read again and again after a short silence would
    // miss what the window sends between one request and the next.
    client_->set_read_timeout(30, 0);
    thread_ = std::thread([this, token = token_] {
      while (!stop_) {
        client_->Get("/__qlm/events", {{"X-QLM-Token", token}}, [&](const char* data, size_t len) {
          connected_ = true;
          std::lock_guard lock(mutex_);
          text_.append(data, len);
          return !stop_.load();
        });
      }
    });
  }
  ~EventTap() {
    stop_ = true;
    client_->stop();  // ends a stream that is waiting for its next event
    thread_.join();
  }
  bool connected() const { return connected_; }
  // The stream shows it is connected by the first event it brings: a maximise toggle sends the
  // page a resize event.
  bool wait_connected() {
    httplib::Client c("127.0.0.1", port_);
    for (int i = 0; i < 100 && !connected_; ++i) {
      c.Post("/__qlm/ipc/window_toggle_maximize", {{"X-QLM-Token", token_}}, "{}", "application/json");
      std::this_thread::sleep_for(50ms);
    }
    return connected_;
  }
  int port() const { return port_; }
  const std::string& token() const { return token_; }
  std::string text() {
    std::lock_guard lock(mutex_);
    return text_;
  }
  // How often `needle` has come, waiting up to 30 s for at least `count` (on a loaded machine a
  // handed-over start reaches the page seconds later).
  std::size_t wait_count(const std::string& needle, std::size_t count) {
    std::size_t seen = 0;
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         std::chrono::steady_clock::now() < until;) {
      const auto all = text();
      seen = 0;
      for (auto at = all.find(needle); at != std::string::npos; at = all.find(needle, at + 1)) ++seen;
      if (seen >= count) break;
      std::this_thread::sleep_for(20ms);
    }
    return seen;
  }

 private:
  std::string token_;
  int port_ = 0;
  std::atomic<bool> stop_{false}, connected_{false};
  std::mutex mutex_;
  std::string text_;
  std::unique_ptr<httplib::Client> client_;
  std::thread thread_;
};

}  // namespace qlm::test
