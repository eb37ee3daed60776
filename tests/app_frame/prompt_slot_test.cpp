/*
 * Checks the slot that lets one native prompt stand at a time, first alone and then through the
 * prompts that take it. Apart from the race between threads, slots here run on a hand-moved clock,
 * so cooling and waiting cost no real time. The prompt tests script the user's answers in a JSON
 * file, host an application on it and pass in such a slot. A try right after a prompt then shows
 * whether the slot was given back with its cooling, and the clock must move one second before the
 * next prompt.
 */
#include "app/prompt_slot.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "app/native_prompts.hpp"
#include "framework/hosted_app.hpp"
#include "platform/folder_path.hpp"
#include "support/temp_folder.hpp"
#include "support/latch.hpp"

namespace qlm {
namespace {

using namespace std::chrono_literals;
using Clock = app::PromptSlot::Clock;

// A clock that moves only when the slot sleeps (or the test advances it).
struct FakeTime {
  Clock::time_point now = Clock::time_point(100s);
  std::vector<std::chrono::milliseconds> sleeps;
  std::function<void()> on_sleep;
  // The slot's two callbacks hold this object's address, so it must stay in place and outlive the
  // slot.
  app::PromptSlot slot() {
    return app::PromptSlot([this] { return now; },
                           [this](std::chrono::milliseconds d) {
                             sleeps.push_back(d);
                             now += d;
                             if (on_sleep) on_sleep();
                           });
  }
};

TEST(PromptSlot, OneHolderAtATimeAndOneSecondOfCoolingAfterEachRelease) {
  FakeTime t;
  auto slot = t.slot();
  auto first = slot.try_acquire();
  ASSERT_TRUE(first);
  EXPECT_FALSE(slot.try_acquire());  // held
  first->release();
  first->release();  // given back once
  t.now += 999ms;
  EXPECT_FALSE(slot.try_acquire());  // cooling
  // The bound is inclusive: 999 + 1 = 1000 ms after the release the slot opens, and the refused
  // tries in between have not restarted the cooling.
  t.now += 1ms;
  auto second = slot.try_acquire();
  EXPECT_TRUE(second);
}

TEST(PromptSlot, DroppingTheGuardGivesItBackWithTheStamp) {
  FakeTime t;
  auto slot = t.slot();
  { auto g = slot.try_acquire(); }
  EXPECT_FALSE(slot.try_acquire());
  t.now += 1s;
  EXPECT_TRUE(slot.try_acquire());
}

TEST(PromptSlot, WaitingOpensWhenTheCoolingEndsWithinThreeSeconds) {
  FakeTime t;
  auto slot = t.slot();
  { auto g = slot.try_acquire(); }
  t.now += 500ms;  // asked 0.5 s after the previous prompt closed
  // Released at 100 s, the slot cools until 101 s, and this wait begins at 100.5 s. A single long
  // sleep, or one more after the slot opened, would fail the checks below.
  auto guard = slot.wait();
  ASSERT_TRUE(guard);
  EXPECT_EQ(t.sleeps.size(), 10u);  // 10 steps of 50 ms
  for (auto s : t.sleeps) EXPECT_EQ(s, 50ms);
}

TEST(PromptSlot, WaitingGivesUpAfterThreeSecondsWhileHeld) {
  FakeTime t;
  auto slot = t.slot();
  auto held = slot.try_acquire();
  const auto start = t.now;
  auto guard = slot.wait();
  ASSERT_FALSE(guard);
  EXPECT_EQ(guard.error().text(), "CORE_REALM_PROMPT_BUSY");
  // Nothing but the slot's own sleeps moves this clock, so the wait neither stops short of its
  // limit nor oversleeps it.
  EXPECT_EQ(t.now - start, 3s);
}

TEST(PromptSlot, TwoRacingTakersGetItOnce) {
  app::PromptSlot slot;
  std::atomic<int> won{0};
  test::Latch all_tried(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] {
      // The guard outlives the latch, so the seven losers meet a held slot and not the cooling
      // after a release.
      auto guard = slot.try_acquire();
      if (guard) ++won;
      all_tried.arrive_and_wait();  // nobody gives it back before everyone has tried
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(won.load(), 1);
}

// The prompts through a real application on the headless backend.
class NativePromptsTest : public ::testing::Test {
 protected:
  // The answers' file lies in the fixture's folder, so the returned application must go before the
  // fixture does; a local of the test body does.
  std::unique_ptr<test::HostedApp> host(const std::string& answers) {
    test::write_file(dir_.path() / "prompts.json", answers);
    fw::headless::HeadlessOptions options;
    options.prompts = dir_.path() / "prompts.json";
    return std::make_unique<test::HostedApp>(std::vector<fw::CommandDecl>{}, options);
  }
  test::TempFolder dir_;
  FakeTime t_;
  app::DialogTexts texts_{"Title", "Body", "Yes", "No"};
};

TEST_F(NativePromptsTest, AConfirmationCountsOnlyAfterOneAndAHalfSecondsInFront) {
  auto h = host(R"([{"button":"confirm","foregroundMs":1499},{"button":"confirm","foregroundMs":1500},
                    {"button":"cancel"},{"cancel":true}])");
  auto slot = t_.slot();
  // One entry per scripted answer: 1499 ms is 1 ms short and counts as no, 1500 ms as yes, and the
  // cancel button and a dismissed prompt are both no. A confirmation given too early is an answer,
  // not an error.
  const bool expected[] = {false, true, false, false};
  for (bool e : expected) {
    auto answer = app::show_prompt_if_free(h->app(), texts_, slot);
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, e);
    EXPECT_FALSE(slot.try_acquire());  // cooling after every prompt
    t_.now += 1s;
  }
}

TEST_F(NativePromptsTest, AHiddenOrMinimisedMainWindowAnswersBusyAndCoolsTheSlot) {
  auto h = host(R"([{"button":"confirm"}])");
  auto slot = t_.slot();
  ASSERT_TRUE(h->main_window()->minimize());
  // The slot is free here, so the busy error comes from the minimised window, with the same text
  // as a wait that ran out.
  auto answer = app::show_prompt_if_free(h->app(), texts_, slot);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().text(), "CORE_REALM_PROMPT_BUSY");
  EXPECT_FALSE(slot.try_acquire());
  // The install-folder choice does not look for the main window.
  t_.now += 1s;
  test::write_file(dir_.path() / "prompts.json", "");
  // The window is still minimised; success is checked, not whether a folder was picked.
  auto picked = app::choose_install_folder_blocking(h->app(), slot);
  ASSERT_TRUE(picked);
}

// A folder dialog starts in the folder its choice is about, or where that folder would be made.
TEST(FolderDialogStart, TheNearestFolderThatExists) {
  test::TempFolder dir;
  std::filesystem::create_directories(dir.path() / "Games");
  test::write_file(dir.path() / "file.txt", "x");
  const auto normal = [](const std::filesystem::path& p) { return platform::normal_folder_path(p); };
  EXPECT_EQ(app::nearest_existing_folder(dir.path() / "Games"), normal(dir.path() / "Games"));
  // Neither Morrow nor Gravewind exists, so the search climbs two levels to Games.
  EXPECT_EQ(app::nearest_existing_folder(dir.path() / "Games" / "Gravewind" / "Morrow"),
            normal(dir.path() / "Games"));
  // A file is no folder to start in: its folder is.
  EXPECT_EQ(app::nearest_existing_folder(dir.path() / "file.txt" / "x"), normal(dir.path()));
  EXPECT_EQ(app::nearest_existing_folder({}), std::filesystem::path());
  // A relative path gives an empty result like an empty one; it is not resolved against the
  // working folder.
  EXPECT_EQ(app::nearest_existing_folder("Games/Gravewind"), std::filesystem::path());
}

TEST_F(NativePromptsTest, FolderPickerAnswersPathsAndLocalFileUrls) {
  auto h =
      host(R"([{"folder":"/games/gw"},{"folder":"file:///games/a%20b"},{"folder":"file://server/share/gw"},
                    {"folder":"https://example.test/x"},{"cancel":true}])");
  auto slot = t_.slot();
  using Picked = std::expected<std::optional<std::string>, app::CodedError>;
  // Takes the next scripted answer. The guard moves into the prompt, whose end starts the cooling,
  // hence the second added before each try.
  auto pick = [&]() -> Picked {
    t_.now += 1s;
    auto g = slot.try_acquire();
    if (!g) return Picked(std::unexpected(app::CodedError{"slot not taken"}));
    return app::pick_folder_with_prompt(h->app(), "dialog.folder.locateTitle", std::move(*g));
  };
  EXPECT_EQ(pick(), Picked(std::optional<std::string>("/games/gw")));
  EXPECT_EQ(pick(), Picked(std::optional<std::string>("/games/a b")));
  EXPECT_EQ(pick(), Picked(std::optional<std::string>("//server/share/gw")));
  // A web address is an error, while the cancel after it is a success without a path. That last
  // pick also needs the failed one to have given the slot back.
  auto refused = pick();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "CORE_INSTALL_PICKER_FAILED");
  EXPECT_EQ(pick(), Picked(std::optional<std::string>()));
}

TEST_F(NativePromptsTest, TheFirstRunNoticeHasOnlyTheCloseButtonAndAlwaysSucceeds) {
  auto h = host(R"([{"button":"confirm"}])");
  auto slot = t_.slot();
  EXPECT_TRUE(app::ask_first_run_folder(h->app(), {"T", "B", "ignored", "Close"}, slot));
  // A confirm press is impossible on a one-button notice; the slot cools as always.
  EXPECT_FALSE(slot.try_acquire());
}

}  // namespace
}  // namespace qlm
