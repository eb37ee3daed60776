// What the apply leaves on a POSIX file system: the starter program runnable and every other file
// not, and names that differ in letter case only are files of their own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "overlay/apply_fixture.hpp"
#include "overlay/journal_recovery.hpp"

namespace qlm::overlay {
namespace {

// The starter program is started from the folder, so it lands runnable; the other files do not.
TEST_F(OverlayApply, TheStarterProgramLandsRunnable) {
  make_before(f);
  Release r = release_v2();
  r.files.push_back(plan("qlm-start.exe", "STARTER", "base", "starter v2"));
  put_file(f.game / "qlm-start.exe.qlmnew", "starter v2");
  auto result = apply(r);
  ASSERT_TRUE(result.has_value()) << apply_error_name(result.error());
  auto mode = [&](const std::string& path) {
    struct stat info {};
    return ::stat((f.game / path).c_str(), &info) == 0 ? (info.st_mode & 07777) : 0u;
  };
  EXPECT_EQ(get_file(f.game / "qlm-start.exe"), "starter v2");
  EXPECT_EQ(mode("qlm-start.exe"), 0755u);
  EXPECT_EQ(mode(kAshveil), 0644u);
}

// A release that renames a file in letter case only: here names differ by case, so the old
// spelling is a file of its own. It leaves under the journal like any dropped file (unless the
// player changed it), so nothing stays behind untracked to be counted foreign later.
TEST_F(OverlayApply, AFileRenamedInLetterCaseOnlyLeavesNoOldCopy) {
  const std::string old_spelling = "Morrow/Binaries/Win64/ASHVEILTRANSPORT.dll";
  struct Case {
    std::string name, old_content, new_content;
    bool old_leaves;
  };
  for (const auto& c :
       std::vector<Case>{{"new content", "transport v1", "transport v2", true},
                         {"the same content", "transport v1", "transport v1", true},
                         {"changed by the player", "the player's own", "transport v2", false}}) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(f.game);
    std::filesystem::remove_all(f.state);
    Release r = release_v2();
    r.files = {plan(kTransport, "TRANSPORT_MODULE", "base", c.new_content)};
    put_file(f.game / old_spelling, c.old_content);
    put_file(f.game / (std::string(kTransport) + ".qlmnew"), c.new_content);
    ASSERT_TRUE(
        app::write_json_file(store, kLedgerFile, Ledger{1, {{old_spelling, sha256_hex("transport v1")}}}));
    std::vector<std::string> removals;
    auto result = apply(r, false, [&](const ApplyEvent& e) {
      if (e.kind == ApplyEvent::Kind::JournalWritten) {
        const auto journal = app::read_json_file<Journal>(store, kJournalFile);
        for (const auto& m : (*journal)->removals) removals.push_back(m.path);
      }
      return false;
    });
    ASSERT_TRUE(result.has_value()) << apply_error_name(result.error());
    EXPECT_EQ(get_file(f.game / kTransport), c.new_content);
    EXPECT_EQ(result->ledger, (Ledger{1, {{kTransport, sha256_hex(c.new_content)}}}));
    if (c.old_leaves) {
      EXPECT_EQ(removals, std::vector<std::string>{old_spelling});
      EXPECT_FALSE(get_file(f.game / old_spelling));
      EXPECT_EQ(get_file(f.game / (old_spelling + ".qlmbak")), c.old_content);
      EXPECT_EQ(record<Backups>(kBackupsFile)->paths, std::vector<std::string>{old_spelling});
    } else {
      EXPECT_TRUE(removals.empty());
      EXPECT_EQ(get_file(f.game / old_spelling), c.old_content);
    }
  }
}

}  // namespace
}  // namespace qlm::overlay
