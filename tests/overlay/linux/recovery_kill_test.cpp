// Applies killed (SIGKILL) or starved of disk (a file-size limit) at every step, in a forked
// child, and a recovery starved of disk at its commit: each ends, after resolve_journal, wholly
// before or wholly after.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "overlay/recovery_fixture.hpp"

namespace qlm::overlay {
namespace {

// Runs the body in a child process and answers how it ended.
template <typename F>
int in_child(F body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int code = body();
    ::_exit(code);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

TEST_F(OverlayRecovery, CrashPointTable) {
  enum class Mode { Stop, Kill, FullDisk };
  for (Mode mode : {Mode::Stop, Mode::Kill, Mode::FullDisk}) {
    // Full disk also before the first step: the journal itself cannot be written.
    const std::size_t first = mode == Mode::FullDisk ? 0 : 1;
    for (std::size_t point = first; point <= kEventsOfV2; ++point) {
      SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(mode) << " after event " << point);
      reset();
      if (mode == Mode::Stop) {
        stop_at(point - 1);
      } else {
        const int status = in_child([&] {
          std::size_t seen = 0;
          auto at_event = [&](const ApplyEvent&) {
            if (++seen < point) return false;
            if (mode == Mode::Kill) ::raise(SIGKILL);
            // From here on every record write fails as on a full disk; renames still work.
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit tiny{1, 1};
            ::setrlimit(RLIMIT_FSIZE, &tiny);
            return false;
          };
          if (mode == Mode::FullDisk && point == 0) at_event(ApplyEvent{Kind::JournalWritten, 0});
          auto r = apply(at_event);
          return r ? 0 : 10 + static_cast<int>(r.error());
        });
        if (mode == Mode::Kill) {
          EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        } else {
          ASSERT_TRUE(WIFEXITED(status));
          // The last event follows the last record write, so the commit still ends there.
          const int code = WEXITSTATUS(status);
          EXPECT_TRUE(point == kEventsOfV2 ? code == 0 : code == 10 + static_cast<int>(ApplyError::StateFile))
              << code;
        }
      }
      const bool journal_written = mode == Mode::FullDisk ? point >= 1 : true;
      const bool committed = mode == Mode::FullDisk && point == kEventsOfV2;
      expect_whole_after_recovery(!journal_written || committed ? RecoverOutcome::Nothing
                                                                : RecoverOutcome::RolledForward);
    }
  }
}

TEST_F(OverlayRecovery, RecoveryItselfInterruptedStartsAgain) {
  make_before(f);
  stop_at(3);
  // A recovery killed at its commit leaves the journal; the next one commits again.
  const int status = in_child([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit tiny{1, 1};
    ::setrlimit(RLIMIT_FSIZE, &tiny);
    auto o = resolve_journal(ctx);
    return o ? 0 : 10 + static_cast<int>(o.error());
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 10 + static_cast<int>(ApplyError::StateFile));
  EXPECT_TRUE(app::json_file_exists(store, kJournalFile));
  expect_whole_after_recovery(RecoverOutcome::RolledForward);
}

}  // namespace
}  // namespace qlm::overlay
