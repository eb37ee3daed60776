// The folder trust check and its diagnosis on real folders: mode bits, owners, links, special
// files and POSIX access lists written as the kernel keeps them.
#include "platform/folder_trust.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>

#include "support/temp_folder.hpp"

namespace qlm::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kGoneUser = 54321;  // no such user on the test machine

class FolderTrust : public ::testing::Test {
 protected:
  fs::path folder(const std::string& name, mode_t mode = 0755) {
    const auto p = dir_.path() / name;
    fs::create_directories(p);
    ::chmod(p.c_str(), mode);
    return p;
  }
  fs::path file(const fs::path& in, const std::string& name, mode_t mode = 0644) {
    const auto p = in / name;
    test::write_file(p, "x");
    ::chmod(p.c_str(), mode);
    return p;
  }
  // False when the file system keeps no access lists.
  bool set_acl(const fs::path& p, const std::vector<AclEntry>& entries, AclKind kind = AclKind::access) {
    const std::string bytes = encode_acl(entries);
    const char* name = kind == AclKind::access ? kAccessAclName.data() : kDefaultAclName.data();
    return ::setxattr(p.c_str(), name, bytes.data(), bytes.size(), 0) == 0;
  }
  static std::vector<AclEntry> acl_with(std::vector<AclEntry> named, std::uint16_t mask) {
    std::vector<AclEntry> out{{AclTag::user_obj, 7, 0}};
    for (auto& e : named)
      if (e.tag == AclTag::user) out.push_back(e);
    out.push_back({AclTag::group_obj, 5, 0});
    for (auto& e : named)
      if (e.tag == AclTag::group) out.push_back(e);
    out.push_back({AclTag::mask, mask, 0});
    out.push_back({AclTag::other, 5, 0});
    return out;
  }
  test::TempFolder dir_;
};

TEST_F(FolderTrust, OwnerAndModeBitsDecide) {
  const auto ok = folder("ok");
  file(ok, "qlm-start.exe");
  EXPECT_EQ(folder_is_trusted(ok, {"qlm-start.exe"}), TrustState::trusted);
  EXPECT_EQ(diagnose_folder_trust(ok, {"qlm-start.exe"}), std::nullopt);

  const auto group_writable = folder("group", 0775);
  EXPECT_EQ(folder_trust_state(group_writable, true), TrustState::foreign_writer);
  auto d = diagnose_folder_trust(group_writable, {});
  ASSERT_TRUE(d);
  EXPECT_EQ(d->state, TrustState::foreign_writer);
  struct stat st {};
  ::stat(group_writable.c_str(), &st);
  EXPECT_EQ(d->foreign_writers, std::vector<std::string>{group_principal(st.st_gid)});

  // A trusted folder with a world-writable named file: the file decides, and is listed.
  const auto mixed = folder("mixed");
  file(mixed, "qlm-start.json", 0666);
  EXPECT_EQ(folder_is_trusted(mixed, {"qlm-start.json"}), TrustState::foreign_writer);
  EXPECT_EQ(diagnose_folder_trust(mixed, {"qlm-start.json"})->foreign_writers,
            (std::vector<std::string>{group_principal(st.st_gid), std::string(kEveryone)}));

  const auto foreign = folder("foreign");
  ASSERT_EQ(::chown(foreign.c_str(), kGoneUser, static_cast<gid_t>(-1)), 0);
  EXPECT_EQ(folder_trust_state(foreign, true), TrustState::untrusted_owner);
  d = diagnose_folder_trust(foreign, {});
  EXPECT_EQ(d->state, TrustState::untrusted_owner);
  EXPECT_EQ(d->untrusted_owner, user_principal(kGoneUser));
  EXPECT_TRUE(d->foreign_writers.empty());
}

TEST_F(FolderTrust, LinksSpecialFilesAndKinds) {
  const auto real = folder("real");
  const auto link = dir_.path() / "link";
  fs::create_directory_symlink(real, link);
  // A trailing separator would make the no-follow open look at the link's target.
  for (const std::string spelling : {"", "/", "//", "/./"}) {
    SCOPED_TRACE(spelling);
    EXPECT_EQ(folder_trust_state(link.string() + spelling, true), TrustState::not_plain);
    EXPECT_EQ(folder_is_trusted(link.string() + spelling, {}), TrustState::not_plain);
    EXPECT_EQ(diagnose_folder_trust(link.string() + spelling, {})->state, TrustState::not_plain);
  }
  EXPECT_EQ(folder_trust_state(real.string() + "/", true), TrustState::trusted);
  const auto f = file(real, "game.exe");
  EXPECT_EQ(folder_trust_state(f, true), TrustState::not_plain);
  EXPECT_EQ(folder_trust_state(real, false), TrustState::not_plain);
  fs::create_symlink(f, real / "qlm-start.exe");
  EXPECT_EQ(folder_is_trusted(real, {"qlm-start.exe"}), TrustState::not_plain);
  ASSERT_EQ(::mkfifo((real / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(folder_trust_state(real / "pipe", false), TrustState::not_plain);
  EXPECT_EQ(folder_trust_state(dir_.path() / "missing", true), TrustState::failure);
}

TEST_F(FolderTrust, AccessListsNameEveryWriter) {
  const auto f = folder("acl");
  if (!set_acl(f, acl_with({{AclTag::user, 7, kGoneUser}, {AclTag::user, 7, 0}}, 7)))
    GTEST_SKIP() << "no access lists here";
  // The named user may write; root's own entry does not count.
  EXPECT_EQ(folder_trust_state(f, true), TrustState::foreign_writer);
  auto d = diagnose_folder_trust(f, {});
  EXPECT_EQ(d->foreign_writers, std::vector<std::string>{user_principal(kGoneUser)});
  // A mask without write bounds every named entry and the owning group.
  ASSERT_TRUE(set_acl(f, acl_with({{AclTag::user, 7, kGoneUser}, {AclTag::group, 7, 4242}}, 5)));
  EXPECT_EQ(folder_trust_state(f, true), TrustState::trusted);
  ASSERT_TRUE(set_acl(f, acl_with({{AclTag::group, 6, 4242}, {AclTag::user, 6, kGoneUser}}, 7)));
  d = diagnose_folder_trust(f, {});
  EXPECT_EQ(d->foreign_writers, (std::vector<std::string>{user_principal(kGoneUser), group_principal(4242)}));

  // A folder's default list decides who may write what is created in it.
  const auto g = folder("inherits");
  ASSERT_TRUE(set_acl(g, acl_with({{AclTag::user, 7, kGoneUser}}, 7), AclKind::folder_default));
  EXPECT_EQ(folder_trust_state(g, true), TrustState::foreign_writer);
}

TEST_F(FolderTrust, AccountNames) {
  EXPECT_EQ(principal_account_name(user_principal(0)), "root");
  EXPECT_EQ(principal_account_name(group_principal(0)), "root");
  EXPECT_EQ(principal_account_name("everyone"), "everyone");
  EXPECT_EQ(principal_account_name(user_principal(kGoneUser)), "user:54321");
  EXPECT_EQ(principal_account_name("bad\x01text with spaces"), "badtextwithspaces");
  EXPECT_TRUE(is_trusted_principal("user:0"));
  EXPECT_FALSE(is_trusted_principal("user:54321"));
  EXPECT_FALSE(is_trusted_principal("group:0"));
  EXPECT_FALSE(is_trusted_principal("user:"));
}

}  // namespace
}  // namespace qlm::platform
