// The folder fix on real trees: what it takes away, what it refuses, what it leaves alone, and
// that the plan run writes nothing.
#include "platform/folder_fix.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>

#include "platform/folder_trust.hpp"
#include "support/temp_folder.hpp"

namespace qlm::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kGoneUser = 54321;
constexpr std::uint32_t kNobody = 65534;  // an existing account on Debian

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return st.st_mode & 07777;
}
uid_t owner_of(const fs::path& p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return st.st_uid;
}

class FolderFix : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.path() / "Gravewind";
    fs::create_directories(root_ / "Morrow/Binaries");
    test::write_file(root_ / "Morrow/Binaries/game.exe", "MZ");
    ::chmod(root_.c_str(), 0777);
    ::chmod((root_ / "Morrow").c_str(), 0775);
    ::chmod((root_ / "Morrow/Binaries/game.exe").c_str(), 0666);
  }
  test::TempFolder dir_;
  fs::path root_;
};

TEST_F(FolderFix, TakesWriteFromGroupAndEveryoneAndPlansFirst) {
  auto plan = harden_folder_for_user(root_, false);
  ASSERT_TRUE(plan) << fix_outcome_text(plan.error().kind);
  EXPECT_EQ(mode_of(root_), 0777u);  // the plan run writes nothing
  EXPECT_EQ(plan->objects, 4u);
  EXPECT_EQ(plan->changed, 3u);  // the folder itself always, Morrow, the file

  auto report = fix_folder_trust(root_);
  ASSERT_TRUE(report);
  EXPECT_EQ(fix_report_line(*report),
            "gravewind folder fix: 4 objects, 3 changed, 0 owner changes, 0 left alone");
  EXPECT_EQ(mode_of(root_), 0755u);
  EXPECT_EQ(mode_of(root_ / "Morrow"), 0755u);
  EXPECT_EQ(mode_of(root_ / "Morrow/Binaries/game.exe"), 0644u);
  struct stat st {};
  ::stat(root_.c_str(), &st);
  EXPECT_EQ(report->affected_principals, (std::vector<std::string>{group_principal(st.st_gid), "everyone"}));
  EXPECT_EQ(report->previous_owner, user_principal(::geteuid()));
  EXPECT_EQ(folder_trust_state(root_, true), TrustState::trusted);
}

TEST_F(FolderFix, LinksAndHardLinkedFilesAreLeftAlone) {
  const auto outside = dir_.path() / "outside";
  fs::create_directories(outside);
  ::chmod(outside.c_str(), 0777);
  test::write_file(outside / "shared.dll", "x");
  ::chmod((outside / "shared.dll").c_str(), 0666);
  fs::create_directory_symlink(outside, root_ / "Morrow/linked");
  fs::create_hard_link(outside / "shared.dll", root_ / "Morrow/Binaries/shared.dll");
  auto report = fix_folder_trust(root_);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->left_alone, 2u);
  EXPECT_EQ(mode_of(outside), 0777u);
  EXPECT_EQ(mode_of(outside / "shared.dll"), 0666u);

  // The folder itself may not be a link, however its path is spelled.
  const auto link = dir_.path() / "via-link";
  fs::create_directory_symlink(root_, link);
  for (const std::string spelling : {"", "/", "//", "/."}) {
    SCOPED_TRACE(spelling);
    EXPECT_EQ(harden_folder_for_user(link.string() + spelling, false).error().kind,
              FixOutcomeKind::not_a_folder);
  }
  EXPECT_EQ(harden_folder_for_user(root_ / "Morrow/Binaries/game.exe", false).error().kind,
            FixOutcomeKind::not_a_folder);
  EXPECT_EQ(harden_folder_for_user("relative/path", false).error().kind, FixOutcomeKind::failed);
}

// A home reached through a link: the folder below it is still the one asked for, so it is fixed.
TEST_F(FolderFix, AFolderBelowALinkedAncestorIsFixed) {
  const auto home = dir_.path() / "home-link";
  fs::create_directory_symlink(dir_.path(), home);
  const auto fresh = home / "Gravewind" / "Morrow";  // 0775, as a umask of 002 leaves it
  auto report = fix_folder_trust(fresh);
  ASSERT_TRUE(report) << fix_outcome_text(report.error().kind);
  EXPECT_EQ(mode_of(root_ / "Morrow"), 0755u);
  EXPECT_EQ(folder_trust_state(fresh, true), TrustState::trusted);
}

TEST_F(FolderFix, OwnersAndOtherWriters) {
  // An entry of a user that no longer exists becomes the user's own.
  ASSERT_EQ(::chown((root_ / "Morrow").c_str(), kGoneUser, static_cast<gid_t>(-1)), 0);
  auto report = fix_folder_trust(root_);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->owner_changes, 1u);
  EXPECT_EQ(owner_of(root_ / "Morrow"), ::geteuid());

  // An existing other owner is refused by the plan run, before anything is written.
  ::chmod(root_.c_str(), 0777);
  ASSERT_EQ(::chown((root_ / "Morrow/Binaries/game.exe").c_str(), kNobody, static_cast<gid_t>(-1)), 0);
  auto refused = fix_folder_trust(root_);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), (FixOutcome{FixOutcomeKind::refused_live_owner, user_principal(kNobody)}));
  EXPECT_EQ(mode_of(root_), 0777u);
}

TEST_F(FolderFix, NamedWritersInAccessLists) {
  const auto target = root_ / "Morrow/Binaries";
  std::vector<AclEntry> acl{{AclTag::user_obj, 7, 0},
                            {AclTag::user, 7, kGoneUser},
                            {AclTag::group_obj, 5, 0},
                            {AclTag::mask, 7, 0},
                            {AclTag::other, 5, 0}};
  const std::string bytes = encode_acl(acl);
  if (::setxattr(target.c_str(), kAccessAclName.data(), bytes.data(), bytes.size(), 0) != 0)
    GTEST_SKIP() << "no access lists here";
  auto refused = fix_folder_trust(root_);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), (FixOutcome{FixOutcomeKind::refused_other_writer, user_principal(kGoneUser)}));
  EXPECT_EQ(mode_of(root_), 0777u);

  // A default list that lets the owning group and everyone write is cut back with the rest.
  std::vector<AclEntry> inherited{{AclTag::user_obj, 7, 0}, {AclTag::group_obj, 7, 0}, {AclTag::other, 7, 0}};
  const std::string minimal =
      encode_acl({{AclTag::user_obj, 7, 0}, {AclTag::group_obj, 5, 0}, {AclTag::other, 5, 0}});
  ASSERT_EQ(::setxattr(target.c_str(), kAccessAclName.data(), minimal.data(), minimal.size(), 0), 0);
  const std::string inherit_bytes = encode_acl(inherited);
  ASSERT_EQ(::setxattr(target.c_str(), kDefaultAclName.data(), inherit_bytes.data(), inherit_bytes.size(), 0),
            0);
  EXPECT_EQ(folder_trust_state(target, true), TrustState::foreign_writer);
  ASSERT_TRUE(fix_folder_trust(root_));
  EXPECT_EQ(folder_trust_state(target, true), TrustState::trusted);
}

}  // namespace
}  // namespace qlm::platform
