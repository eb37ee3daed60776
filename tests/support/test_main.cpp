// The entry of every GoogleTest binary of the launcher. The binaries run whole, in a shuffled
// order, so one case that hangs would hold the whole run (and whatever it locked) until CTest's
// limit ends it without a word about which case it was. A watchdog names the case that runs
// over its bound and ends the process; the bound is QLM_TEST_CASE_SECONDS (default 600). The
// same entry serves the Windows build under Wine.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

std::chrono::seconds case_limit() {
  if (const char* text = std::getenv("QLM_TEST_CASE_SECONDS")) {
    char* end = nullptr;
    const long seconds = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && seconds > 0) return std::chrono::seconds(seconds);
  }
  return std::chrono::seconds(600);
}

// What the watchdog's thread and the listener share; never freed, since the thread runs until
// the process ends, after GoogleTest has deleted its listeners.
struct Watch {
  std::chrono::seconds limit{0};
  std::mutex lock;
  std::condition_variable changed;
  std::string running;
  std::optional<std::chrono::steady_clock::time_point> deadline;
};

[[noreturn]] void watch(Watch& w) {
  std::unique_lock lock(w.lock);
  for (;;) {
    if (!w.deadline) {
      w.changed.wait(lock);
      continue;
    }
    const auto deadline = *w.deadline;
    if (w.changed.wait_until(lock, deadline) == std::cv_status::timeout && w.deadline == deadline) {
      std::fprintf(stderr,
                   "\n[  TIMEOUT ] %s ran over its %lld s bound (QLM_TEST_CASE_SECONDS); ending the run\n",
                   w.running.c_str(), static_cast<long long>(w.limit.count()));
      std::fflush(stderr);
      std::fflush(stdout);
#ifdef _WIN32
      // Not _Exit: ending the process that way runs the libraries' detach code, which waits for
      // the loader lock a hung thread may hold (a dialog or a socket call in Wine's libraries).
      TerminateProcess(GetCurrentProcess(), 124);
#endif
      std::_Exit(124);
    }
  }
}

class CaseWatchdog : public testing::EmptyTestEventListener {
 public:
  explicit CaseWatchdog(std::chrono::seconds limit) : watch_(new Watch) {
    watch_->limit = limit;
    std::thread([w = watch_] { watch(*w); }).detach();
  }

  void OnTestStart(const testing::TestInfo& info) override {
    std::lock_guard lock(watch_->lock);
    watch_->running = std::string(info.test_suite_name()) + "." + info.name();
    watch_->deadline = std::chrono::steady_clock::now() + watch_->limit;
    watch_->changed.notify_one();
  }
  void OnTestEnd(const testing::TestInfo&) override {
    std::lock_guard lock(watch_->lock);
    watch_->deadline.reset();
    watch_->changed.notify_one();
  }

 private:
  Watch* watch_;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  // Owned by GoogleTest's listener list from here on; never deleted before the process ends.
  testing::UnitTest::GetInstance()->listeners().Append(new CaseWatchdog(case_limit()));
  return RUN_ALL_TESTS();
}
