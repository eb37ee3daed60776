// The real launcher started twice: the second start hands its command line over and ends with
// 0; the first raises `first-run` for exactly the one first-run argument and keeps running.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "framework/json.hpp"
#include "support/temp_folder.hpp"

namespace qlm {
namespace {

using namespace std::chrono_literals;

class Launcher {
 public:
  // `errors`: a file that takes the launcher's standard error.
  Launcher(const std::filesystem::path& dir, std::vector<std::string> args,
           std::optional<std::filesystem::path> errors = std::nullopt) {
    std::vector<std::string> env_store = {
        "QLM_WEBVIEW=headless", "QLM_HEADLESS_READY=" + (dir / "ready.json").string(),
        "XDG_RUNTIME_DIR=" + (dir / "run").string(), "LOCALAPPDATA=" + (dir / "local").string(),
        "APPDATA=" + (dir / "roaming").string(), "ASAN_OPTIONS=detect_leaks=0", "HOME=" + dir.string()};
    if (const char* path = std::getenv("PATH")) env_store.push_back(std::string("PATH=") + path);
    std::vector<char*> envp;
    for (auto& e : env_store) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string prog = QLM_LAUNCHER_PATH;
    std::vector<char*> argv{prog.data()};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (errors) posix_spawn_file_actions_addopen(&actions, 2, errors->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_EQ(posix_spawn(&pid_, prog.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
  }
  void signal(int sig) { ::kill(pid_, sig); }
  void terminate() { ::kill(pid_, SIGTERM); }
  // The close request sent to one thread of the launcher other than its first, as it may reach a
  // thread that a library started before main.
  bool terminate_other_thread() {
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/task")) {
      const pid_t tid = static_cast<pid_t>(std::stol(task.path().filename().string()));
      if (tid != pid_) return ::syscall(SYS_tgkill, pid_, tid, SIGTERM) == 0;
    }
    return false;
  }
  ~Launcher() {
    if (!done_) {
      ::kill(pid_, SIGTERM);
      if (!wait_exit(10s)) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
      }
    }
  }
  // The exit status within the limit, or none.
  std::optional<int> wait_exit(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        done_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
  }

 private:
  pid_t pid_ = 0;
  bool done_ = false;
};

class SecondStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_.path() / "run");
    ::chmod((dir_.path() / "run").c_str(), 0700);
  }
  std::optional<fw::Json> ready() {
    for (int i = 0; i < 1000; ++i) {
      auto text = test::read_file(dir_.path() / "ready.json");
      auto j = fw::Json::parse(text, nullptr, false);
      if (j.is_object() && j["windows"].contains("main")) return j;
      std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
  }
  test::TempFolder dir_;
};

// Follows the main window's event stream on a thread, keeping the events' names.
class EventTap {
 public:
  EventTap(const fw::Json& ready) {
    const std::string url = ready["windows"]["main"]["url"];
    const std::string token = ready["windows"]["main"]["token"];
    const int port = std::stoi(url.substr(url.rfind(':') + 1));
    thread_ = std::thread([this, port, token] {
      httplib::Client c("127.0.0.1", port);
      c.set_read_timeout(1, 0);
      while (!stop_) {
        c.Get("/__qlm/events", {{"X-QLM-Token", token}}, [&](const char* data, size_t len) {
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
    thread_.join();
  }
  bool connected() const { return connected_; }
  std::string text() {
    std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  std::atomic<bool> stop_{false}, connected_{false};
  std::mutex mutex_;
  std::string text_;
  std::thread thread_;
};

TEST_F(SecondStartTest, HandsOverAndKeepsOneInstance) {
  Launcher first(dir_.path(), {});
  auto r = ready();
  ASSERT_TRUE(r) << "the first launcher did not start";
  EventTap tap(*r);
  for (int i = 0; i < 200 && !tap.connected(); ++i) std::this_thread::sleep_for(20ms);

  // A plain second start and one with a further argument only bring the window back.
  Launcher plain(dir_.path(), {"--first-run=gravewind", "--more"});
  EXPECT_EQ(plain.wait_exit(20s), 0);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(tap.text().find("event: first-run"), std::string::npos);

  Launcher second(dir_.path(), {"--first-run=gravewind"});
  EXPECT_EQ(second.wait_exit(20s), 0);
  for (int i = 0; i < 250 && tap.text().find("event: first-run") == std::string::npos; ++i)
    std::this_thread::sleep_for(20ms);
  const auto events = tap.text();
  EXPECT_NE(events.find("event: first-run\ndata: \"gravewind\""), std::string::npos) << events;
  EXPECT_FALSE(first.wait_exit(0ms));
}

}  // namespace
}  // namespace qlm

namespace qlm {
namespace {

TEST_F(SecondStartTest, AStartThatMissesTheHandOverMeetsTheInstallLockAndEndsWithZero) {
  Launcher first(dir_.path(), {});
  ASSERT_TRUE(ready());
  // Without the socket the second start cannot hand over; the install lock still stops it.
  for (const auto& e : std::filesystem::directory_iterator(dir_.path() / "run"))
    if (e.path().extension() == ".sock") std::filesystem::remove(e.path());
  Launcher second(dir_.path(), {});
  EXPECT_EQ(second.wait_exit(20s), 0);
  EXPECT_FALSE(first.wait_exit(0ms));
  const auto log = test::read_file(dir_.path() / "local" / "QUILLMOR" / "Logs" / "launcher.log");
  EXPECT_NE(log.find("another launcher of this install is already running; this start ends"), std::string::npos)
      << log;
}

TEST_F(SecondStartTest, AClosingRequestReachingAnyThreadRunsTheExitSequence) {
  Launcher launcher(dir_.path(), {});
  ASSERT_TRUE(ready());
  ASSERT_TRUE(launcher.terminate_other_thread());
  EXPECT_EQ(launcher.wait_exit(20s), 0);
  const auto log = test::read_file(dir_.path() / "local" / "QUILLMOR" / "Logs" / "launcher-exit.log");
  EXPECT_NE(log.find("shutdown stage=complete elapsedMs="), std::string::npos) << log;
}

TEST_F(SecondStartTest, AClosingRequestFromOutsideRunsTheExitSequenceOnce) {
  Launcher launcher(dir_.path(), {});
  ASSERT_TRUE(ready());
  launcher.terminate();
  EXPECT_EQ(launcher.wait_exit(20s), 0);
  const auto log = test::read_file(dir_.path() / "local" / "QUILLMOR" / "Logs" / "launcher-exit.log");
  const char* stages[] = {"shutdown stage=exit launcher version=", "shutdown stage=guard_loop_stop begin",
                          "shutdown stage=terminate_job begin", "shutdown stage=guard_clear begin",
                          "shutdown stage=complete elapsedMs=", "shutdown stage=duplicate cleanup already ran"};
  std::size_t at = 0;
  for (const char* stage : stages) {
    const auto found = log.find(stage, at);
    ASSERT_NE(found, std::string::npos) << stage << "\n" << log;
    at = found;
  }
}

}  // namespace
}  // namespace qlm

namespace qlm {
namespace {

// Commands of the main window that answer without any service: sync ones on the main thread,
// async ones through the task pools.
constexpr const char* kLocalCommands[] = {"native_system_languages", "list_servers", "downloads_view",
                                          "is_game_running", "window_is_maximized", "plugin:app|version"};

TEST_F(SecondStartTest, AClosingRequestWithAPageConnectedAndCallsInFlightEndsTheProcess) {
  for (int round = 0; round < 12; ++round) {
    Launcher launcher(dir_.path(), {});
    auto r = ready();
    ASSERT_TRUE(r) << "round " << round;
    EventTap tap(*r);
    const std::string url = (*r)["windows"]["main"]["url"];
    const std::string token = (*r)["windows"]["main"]["token"];
    const int port = std::stoi(url.substr(url.rfind(':') + 1));
    {
      // A maximise toggle sends the page a resize event: the stream is connected once it arrives.
      httplib::Client c("127.0.0.1", port);
      for (int i = 0; i < 100 && !tap.connected(); ++i) {
        c.Post("/__qlm/ipc/window_toggle_maximize", {{"X-QLM-Token", token}}, "{}", "application/json");
        std::this_thread::sleep_for(50ms);
      }
    }
    ASSERT_TRUE(tap.connected()) << "round " << round;
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 12; ++t) {
      callers.emplace_back([&, t] {
        httplib::Client c("127.0.0.1", port);
        c.set_connection_timeout(1, 0);
        c.set_read_timeout(2, 0);
        for (int i = t; !stop; ++i) {
          if (c.Post(std::string("/__qlm/ipc/") + kLocalCommands[i % std::size(kLocalCommands)],
                     {{"X-QLM-Token", token}}, "{}", "application/json"))
            ++answered;
          else
            std::this_thread::sleep_for(5ms);
        }
      });
    }
    for (int i = 0; i < 500 && answered < 50; ++i) std::this_thread::sleep_for(10ms);
    std::filesystem::remove(dir_.path() / "local" / "QUILLMOR" / "Logs" / "launcher-exit.log");
    launcher.terminate();
    const auto ended = launcher.wait_exit(15s);
    stop = true;
    for (auto& t : callers) t.join();
    ASSERT_TRUE(ended) << "round " << round << ": the launcher did not end after its close request";
    EXPECT_EQ(*ended, 0) << "round " << round;
    EXPECT_GE(answered.load(), 50);
    // It ended by itself, not by the bound that ends a teardown still waiting.
    const auto log = test::read_file(dir_.path() / "local" / "QUILLMOR" / "Logs" / "launcher-exit.log");
    EXPECT_EQ(log.find("stage=teardown"), std::string::npos) << "round " << round << "\n" << log;
    std::filesystem::remove(dir_.path() / "ready.json");
  }
}

TEST_F(SecondStartTest, AStartWhoseHandOverGoesUnansweredSaysSoAndFails) {
  Launcher first(dir_.path(), {});
  ASSERT_TRUE(ready());
  first.signal(SIGSTOP);  // holds its channel, answers nothing
  const auto errors = dir_.path() / "second.err";
  Launcher second(dir_.path(), {"--first-run=gravewind"}, errors);
  const auto code = second.wait_exit(20s);
  first.signal(SIGCONT);
  ASSERT_TRUE(code) << "the second start waited for ever";
  EXPECT_NE(*code, 0);
  EXPECT_NE(test::read_file(errors).find("another launcher of this install is running but did not answer"),
            std::string::npos)
      << test::read_file(errors);
  EXPECT_FALSE(first.wait_exit(0ms));
}

}  // namespace
}  // namespace qlm
