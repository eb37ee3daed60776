// Closing the other launchers of this program file before an update. Copies of a small program
// stand in for the launcher, so only the test's own children match: on Linux system programs that
// end on SIGTERM (sleep) or ignore it (a shell's trap); on Windows the tests' helper program with
// a hidden window, as the launcher's close-request window is, which it either ends with once it
// is closed or outlives (it never takes the display's foreground from programs beside it).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "app/launcher_processes.hpp"
#include "platform/process_facts.hpp"
#include "platform/utf8_path.hpp"
#include "support/killable_child.hpp"
#include "support/temp_folder.hpp"
#include "support/build_path.hpp"

namespace qlm {
namespace {

using namespace std::chrono_literals;

#ifdef _WIN32
constexpr const char* kStandInName = "qlm-launcher-test.exe";
constexpr const char* kStandInNameInOtherCase = "QLM-Launcher-TEST.Exe";
#else
constexpr const char* kStandInName = "qlm-launcher-test";
constexpr const char* kStandInNameInOtherCase = "QLM-Launcher-TEST";
#endif

// What a stand-in does with a close request: end, or stay.
enum class OnClose { ends, stays };

pid_t self() { return static_cast<pid_t>(platform::current_process_id()); }

class CloseOthersTest : public ::testing::Test {
 protected:
  // The stand-in program, copied into `folder` under the launcher's test name.
  std::filesystem::path copy_of_stand_in(OnClose kind, const std::string& folder) {
#ifdef _WIN32
    (void)kind;
    const std::filesystem::path source = std::filesystem::absolute(test::build_path(QLM_WIN_CHILD_HELPER));
#else
    const std::filesystem::path source = kind == OnClose::ends ? "/bin/sleep" : "/bin/sh";
#endif
    auto dest = dir_.path() / folder / kStandInName;
    std::filesystem::create_directories(dest.parent_path());
    if (!std::filesystem::exists(dest)) std::filesystem::copy_file(source, dest);
    std::filesystem::permissions(dest, std::filesystem::perms::owner_all);
    return dest;
  }

  // Starts the copy at `program` and returns once it would meet a close request.
  std::unique_ptr<test::KillableChild> start(const std::filesystem::path& program, OnClose kind) {
    std::unique_ptr<test::KillableChild> child;
#ifdef _WIN32
    // The helper's window is what a close request reaches: wait until it is there.
    const auto shown = dir_.path() / ("shown-" + std::to_string(++started_));
    const std::string record = "QLM_CHILD_WINDOWS=" + platform::path_utf8(shown);
    test::KillableChildOptions options;
    if (kind == OnClose::ends) {
      options.environment = test::environment_with({record, "QLM_CHILD_WINDOW=QlmStandIn:160x120:hidden"});
      child = std::make_unique<test::KillableChild>(program.string(), std::vector<std::string>{}, options);
    } else {
      options.environment = test::environment_with({record});
      child = std::make_unique<test::KillableChild>(
          program.string(), std::vector<std::string>{"--window=QlmStandIn:160x120:hidden", "--pump=30000"},
          options);
    }
    for (int i = 0; i < 1000 && test::read_file(shown).empty(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(test::read_file(shown).empty()) << "the stand-in showed no window";
#else
    if (kind == OnClose::ends) {
      child = std::make_unique<test::KillableChild>(program.string(), std::vector<std::string>{"30"});
    } else {
      child = std::make_unique<test::KillableChild>(
          program.string(),
          std::vector<std::string>{"-c", "trap '' TERM; echo; while :; do sleep 0.05; done"});
      char byte = 0;
      EXPECT_TRUE(child->read_byte(byte)) << "the trap was not set";
    }
#endif
    EXPECT_TRUE(child->started()) << child->start_failure();
    return child;
  }

  static bool exited(test::KillableChild& child) { return child.wait_for(0ms).has_value(); }

  test::TempFolder dir_;
  int started_ = 0;
};

TEST_F(CloseOthersTest, ClosesOnlyProcessesOfThisExecutablePath) {
  const auto mine = copy_of_stand_in(OnClose::ends, "a");
  const auto other_install = copy_of_stand_in(OnClose::ends, "b");
  auto a1 = start(mine, OnClose::ends);
  auto a2 = start(mine, OnClose::ends);
  auto b1 = start(other_install, OnClose::ends);
  auto closed = app::close_other_instances(mine, self(), 5s);
  ASSERT_TRUE(closed) << closed.error().text();
  EXPECT_EQ(*closed, 2u);
  EXPECT_TRUE(exited(*a1));
  EXPECT_TRUE(exited(*a2));
  EXPECT_FALSE(exited(*b1));
  b1->kill();
  // Nothing left to close.
  EXPECT_EQ(app::close_other_instances(mine, self(), 1s), 0u);
}

TEST_F(CloseOthersTest, AProcessThatStaysFailsWithTheLockedCode) {
  const auto mine = copy_of_stand_in(OnClose::stays, "a");
  auto stubborn = start(mine, OnClose::stays);
  auto closed = app::close_other_instances(mine, self(), 300ms);
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error().text(), "CORE_APP_UPDATE_INSTANCE_LOCKED");
  EXPECT_FALSE(exited(*stubborn));
}

TEST_F(CloseOthersTest, FindsProcessesByFileNameIgnoringAsciiCase) {
  const auto mine = copy_of_stand_in(OnClose::ends, "a");
  auto a1 = start(mine, OnClose::ends);
  auto found = platform::find_processes_by_file_name(kStandInNameInOtherCase);
  ASSERT_TRUE(found);
  EXPECT_NE(std::find(found->begin(), found->end(), static_cast<pid_t>(a1->pid())), found->end());
  EXPECT_TRUE(platform::find_processes_by_file_name("")->empty());
}

}  // namespace
}  // namespace qlm
