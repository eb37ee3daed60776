// The real launcher started twice: the second start hands its command line over and ends with
// 0; the first raises `first-run` for exactly the one first-run argument and keeps running.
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
  Launcher(const std::filesystem::path& dir, std::vector<std::string> args) {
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
    EXPECT_EQ(posix_spawn(&pid_, prog.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
  }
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
