// The Windows forms of the folder trust check and of its fix, on real security descriptors: a
// folder that another principal may write is untrusted, and the fix takes that write access away
// (its read access stays), after which the folder passes.
#include "support/open_access.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/folder_fix.hpp"
#include "platform/folder_trust.hpp"
#include "platform/process_facts.hpp"
#include "support/limited_run.hpp"
#include "support/temp_folder.hpp"

namespace qlm::platform {
namespace {

namespace fs = std::filesystem;

TEST(WindowsFolderTrust, AnotherWriterIsFoundAndTheFixTakesItsWriteAccessAway) {
  test::TempFolder dir;
  const fs::path game = dir.path() / "Gravewind";
  fs::create_directories(game);
  test::write_file(game / "qlm-start.exe", "MZ");
  const auto before = folder_is_trusted(game, {"qlm-start.exe"});
  if (before != TrustState::trusted) {
    // Wine's new folders may carry no access list of their own (read as open to everyone).
    GTEST_SKIP() << "Wine gives a new folder no access list that the check can trust (state "
                 << static_cast<int>(before) << ")";
  }
  ASSERT_TRUE(test::make_untrusted(game));
  EXPECT_EQ(folder_is_trusted(game, {"qlm-start.exe"}), TrustState::foreign_writer);
  const auto diagnosis = diagnose_folder_trust(game, {"qlm-start.exe"});
  ASSERT_TRUE(diagnosis);
  EXPECT_EQ(diagnosis->foreign_writers, std::vector<std::string>{"S-1-1-0"});

  if (process_elevated()) {
    // A raised launcher would hand the folder to the administrators' rights: refused, unchanged.
    auto refused = fix_folder_trust(game);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, FixOutcomeKind::elevated);
    EXPECT_EQ(folder_is_trusted(game, {"qlm-start.exe"}), TrustState::foreign_writer);
    // The writing run then happens in this case run again in a child with the limited token
    // (Wine runs every program elevated, but gives its token a limited twin).
    test::run_case_limited();
    return;
  }
  test::mark_own_process_ran();  // in the limited child: its body begins here
  auto plan = harden_folder_for_user(game, false);
  ASSERT_TRUE(plan) << fix_outcome_text(plan.error().kind);
  EXPECT_EQ(folder_is_trusted(game, {"qlm-start.exe"}), TrustState::foreign_writer);  // a plan writes nothing
  auto fixed = fix_folder_trust(game);
  ASSERT_TRUE(fixed) << fix_outcome_text(fixed.error().kind);
  EXPECT_GE(fixed->changed, 1u);
  EXPECT_EQ(folder_is_trusted(game, {"qlm-start.exe"}), TrustState::trusted);
}

TEST(WindowsFolderTrust, LinksAndMissingEntriesAreNeverTrusted) {
  test::TempFolder dir;
  EXPECT_EQ(folder_trust_state(dir.path() / "missing", true), TrustState::failure);
  test::write_file(dir.path() / "file", "x");
  EXPECT_EQ(folder_trust_state(dir.path() / "file", true),
            TrustState::not_plain);  // a file where a folder is wanted
  EXPECT_EQ(folder_trust_state(dir.path(), false), TrustState::not_plain);
  auto refused = fix_folder_trust(dir.path() / "file");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind,
            process_elevated() ? FixOutcomeKind::elevated : FixOutcomeKind::not_a_folder);
}

}  // namespace
}  // namespace qlm::platform
