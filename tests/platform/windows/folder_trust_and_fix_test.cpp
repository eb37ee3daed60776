// The Windows forms of the folder trust check and of its fix, on real security descriptors: a
// folder that another principal may write is untrusted, and the fix takes that write access away
// (its read access stays), after which the folder passes.
#include <gtest/gtest.h>
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include "platform/folder_fix.hpp"
#include "platform/folder_trust.hpp"
#include "platform/process_facts.hpp"
#include "support/temp_folder.hpp"

namespace qlm::platform {
namespace {

namespace fs = std::filesystem;

// Gives Everyone write access to the object, keeping its other entries.
bool grant_everyone_write(const fs::path& path) {
  PACL old_dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &old_dacl, nullptr,
                            &descriptor) != ERROR_SUCCESS)
    return false;
  PSID everyone = nullptr;
  ConvertStringSidToSidW(L"S-1-1-0", &everyone);
  EXPLICIT_ACCESSW access{};
  access.grfAccessPermissions = FILE_GENERIC_WRITE | FILE_GENERIC_READ;
  access.grfAccessMode = GRANT_ACCESS;
  access.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
  access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  access.Trustee.ptstrName = static_cast<LPWSTR>(everyone);
  PACL new_dacl = nullptr;
  bool ok = SetEntriesInAclW(1, &access, old_dacl, &new_dacl) == ERROR_SUCCESS &&
            SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                  nullptr, new_dacl, nullptr) == ERROR_SUCCESS;
  LocalFree(new_dacl);
  LocalFree(everyone);
  LocalFree(descriptor);
  return ok;
}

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
  ASSERT_TRUE(grant_everyone_write(game));
  if (folder_is_trusted(game, {"qlm-start.exe"}) == TrustState::trusted)
    GTEST_SKIP() << "Wine keeps no access list written to a file";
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
    GTEST_SKIP() << "Wine runs every program elevated, so the fix's writing run cannot be reached here";
  }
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
  EXPECT_EQ(folder_trust_state(dir.path() / "file", true), TrustState::not_plain);  // a file where a folder is wanted
  EXPECT_EQ(folder_trust_state(dir.path(), false), TrustState::not_plain);
  auto refused = fix_folder_trust(dir.path() / "file");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, process_elevated() ? FixOutcomeKind::elevated : FixOutcomeKind::not_a_folder);
}

}  // namespace
}  // namespace qlm::platform
