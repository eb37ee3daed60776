#pragma once
// The interrupted-apply tests' fixture: a game folder in the before state, its apply stopped at a
// chosen event, and the check that a recovery leaves the folder wholly before or after.
#include <gtest/gtest.h>

#include "overlay/journal_recovery.hpp"
#include "overlay/overlay_apply.hpp"
#include "overlay_fixture.hpp"
#include "support/temp_folder.hpp"

namespace qlm::overlay {

using namespace fixture;
using Kind = ApplyEvent::Kind;

constexpr std::size_t kEventsOfV2 = 11;  // journal, 3 × (backup, place), 1 removal, 3 commit writes

class OverlayRecovery : public ::testing::Test {
 protected:
  test::TempFolder temp;
  Folders f{temp.path() / "game", temp.path() / "state"};
  ApplyContext ctx{f.game, f.state};
  app::JsonFileStore store{f.state};

  std::expected<ApplyResult, ApplyError> apply(const ApplyCallback& cb = {}) {
    return apply_overlay_release(ctx, release_v2(), f.game.string(), false, 1700000100, cb);
  }
  void reset() {
    std::filesystem::remove_all(f.game);
    std::filesystem::remove_all(f.state);
    make_before(f);
  }
  // Stops the apply with the callback at the given event.
  void stop_at(std::size_t at) {
    std::size_t seen = 0;
    auto r = apply([&](const ApplyEvent&) { return seen++ == at; });
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), ApplyError::Stopped);
  }
  // Resolves and checks the whole state; a folder left before is applied again from its staged files.
  void expect_whole_after_recovery(RecoverOutcome expected) {
    auto outcome = resolve_journal(ctx);
    ASSERT_TRUE(outcome.has_value()) << apply_error_name(outcome.error());
    EXPECT_EQ(*outcome, expected) << recover_outcome_name(*outcome);
    bool after = false;
    EXPECT_EQ(whole_state_fault(f, after), "");
    if (!after) {
      ASSERT_TRUE(apply().has_value());
      EXPECT_EQ(whole_state_fault(f, after), "");
      EXPECT_TRUE(after);
    }
  }
};

}  // namespace qlm::overlay
