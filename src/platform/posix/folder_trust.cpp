/*
 * Judges a folder and named files in it by who owns them and who else their permissions let write.
 * Each object is opened without following a link, then its owner, mode and ACLs are read through
 * that one descriptor and turned into principals such as "user:1000". folder_is_trusted stops at
 * the first object that falls short; diagnose_folder_trust runs it first, then walks the objects
 * again to gather the writers of them all.
 */
#include "platform/folder_trust.hpp"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "platform/folder_path.hpp"
#include "platform/unique_fd.hpp"

namespace qlm::platform {
namespace {

using Fd = UniqueFd;

void add_once(std::vector<std::string>& list, std::string principal) {
  if (std::find(list.begin(), list.end(), principal) == list.end()) list.push_back(std::move(principal));
}

// Root and the effective user of this process; the uid is asked for on each call, so a change of
// it counts at once.
bool trusted_uid(std::uint32_t uid) { return uid == 0 || uid == static_cast<std::uint32_t>(::geteuid()); }

// Writers named by one list. The group entries and named entries pass through the mask.
void list_writers(const std::vector<AclEntry>& entries, std::uint32_t owning_group,
                  std::vector<std::string>& out) {
  // One mask decides for three kinds of entry: a named user with rw- under a mask of r-- cannot
  // write and is not listed.
  const bool mask_writes = (acl_mask_bits(entries) & kAclWrite) != 0;
  for (const auto& e : entries) {
    if ((e.perm & kAclWrite) == 0) continue;
    switch (e.tag) {
      case AclTag::user:
        if (mask_writes && !trusted_uid(e.id)) add_once(out, user_principal(e.id));
        break;
      case AclTag::group_obj:
        if (mask_writes) add_once(out, group_principal(owning_group));
        break;
      case AclTag::group:
        if (mask_writes) add_once(out, group_principal(e.id));
        break;
      // The mask does not limit this entry, so its write bit counts alone.
      case AclTag::other:
        add_once(out, std::string(kEveryone));
        break;
      default:
        break;
    }
  }
}

// An fd of 0 or more belongs to the receiver, who must close it; at -1, state says why.
struct Opened {
  int fd = -1;
  TrustState state = TrustState::trusted;
};

// Opens the entry itself (never what a link points to) and checks its kind.
Opened open_for_security_read(const std::filesystem::path& path, bool expect_folder) {
  // O_PATH needs no read permission on the object itself. With O_NOFOLLOW it yields a descriptor
  // for a link, which the kind check below then turns away.
  const int fd = ::open(normal_folder_path(path).c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  // EACCES means a folder on the way could not be searched; a missing entry (ENOENT) counts as
  // failure.
  if (fd < 0) return {-1, errno == EACCES ? TrustState::access_denied : TrustState::failure};
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return {-1, TrustState::failure};
  }
  const bool folder = S_ISDIR(st.st_mode);
  const bool plain = folder || S_ISREG(st.st_mode);
  if (!plain || folder != expect_folder) {
    ::close(fd);
    return {-1, TrustState::not_plain};
  }
  return {fd, TrustState::trusted};
}

}  // namespace

std::string user_principal(std::uint32_t uid) { return "user:" + std::to_string(uid); }
std::string group_principal(std::uint32_t gid) { return "group:" + std::to_string(gid); }

// The whole rest must be a number that fits 32 bits: "user:0" passes, while "user:", "user:12x"
// and "user:4294967296" do not. Groups never pass, not even "group:0".
bool is_trusted_principal(std::string_view principal) {
  if (!principal.starts_with("user:")) return false;
  principal.remove_prefix(5);
  std::uint32_t uid = 0;
  const auto [end, ec] = std::from_chars(principal.data(), principal.data() + principal.size(), uid);
  if (principal.empty() || ec != std::errc() || end != principal.data() + principal.size()) return false;
  return trusted_uid(uid);
}

// Leaves fd open for the caller. An ACL that cannot be read fails the whole call, so it is not
// mistaken for an object without one.
std::optional<ObjectSecurity> read_object_security(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  ObjectSecurity out;
  out.owner = st.st_uid;
  out.group = st.st_gid;
  out.mode = st.st_mode;
  auto access = read_acl(fd, AclKind::access);
  if (!access) return std::nullopt;
  out.access = std::move(*access);
  // Only folders carry a default ACL.
  if (S_ISDIR(st.st_mode)) {
    auto inherited = read_acl(fd, AclKind::folder_default);
    if (!inherited) return std::nullopt;
    out.folder_default = std::move(*inherited);
  }
  return out;
}

// With an access ACL the mode bits are not consulted, since the group bits then show the mask
// rather than the owning group's rights. Without one, mode 0775 names the owning group and 0777
// adds kEveryone.
std::vector<std::string> foreign_writers(const ObjectSecurity& security) {
  std::vector<std::string> out;
  if (security.access) {
    list_writers(*security.access, security.group, out);
  } else {
    if (security.mode & S_IWGRP) add_once(out, group_principal(security.group));
    if (security.mode & S_IWOTH) add_once(out, std::string(kEveryone));
  }
  // Default entries pass to whatever is created in the folder later, so their writers count as
  // well.
  if (security.folder_default) list_writers(*security.folder_default, security.group, out);
  return out;
}

// The owner comes first: an owner can change the permissions, whatever they say now.
TrustState security_trust_state(const ObjectSecurity& security) {
  if (!trusted_uid(security.owner)) return TrustState::untrusted_owner;
  return foreign_writers(security).empty() ? TrustState::trusted : TrustState::foreign_writer;
}

TrustState folder_trust_state(const std::filesystem::path& path, bool expect_folder) {
  const Opened opened = open_for_security_read(path, expect_folder);
  if (opened.fd < 0) return opened.state;
  // Closes the descriptor on every return below.
  Fd fd(opened.fd);
  const auto security = read_object_security(fd.get());
  if (!security) return TrustState::failure;
  return security_trust_state(*security);
}

TrustState folder_is_trusted(const std::filesystem::path& folder, const std::vector<std::string>& names) {
  if (auto state = folder_trust_state(folder, true); state != TrustState::trusted) return state;
  for (const auto& name : names) {
    if (auto state = folder_trust_state(folder / name, false); state != TrustState::trusted) return state;
  }
  return TrustState::trusted;
}

std::optional<TrustDiagnosis> diagnose_folder_trust(const std::filesystem::path& folder,
                                                    const std::vector<std::string>& names) {
  if (folder_is_trusted(folder, names) == TrustState::trusted) return std::nullopt;
  TrustDiagnosis out;
  std::vector<std::pair<std::filesystem::path, bool>> objects{{folder, true}};
  for (const auto& name : names) objects.emplace_back(folder / name, false);
  for (const auto& [path, expect_folder] : objects) {
    const Opened opened = open_for_security_read(path, expect_folder);
    // An object that cannot be opened replaces the findings so far with its own state alone.
    if (opened.fd < 0) return TrustDiagnosis{{}, std::nullopt, opened.state};
    Fd fd(opened.fd);
    const auto security = read_object_security(fd.get());
    if (!security) return TrustDiagnosis{{}, std::nullopt, TrustState::failure};
    // Keeps the first such owner only; writers are gathered from every object.
    if (!trusted_uid(security->owner) && !out.untrusted_owner)
      out.untrusted_owner = user_principal(security->owner);
    for (auto& writer : foreign_writers(*security)) add_once(out.foreign_writers, std::move(writer));
  }
  // A foreign writer outranks an owner: when both turn up the state is foreign_writer, and
  // untrusted_owner stays filled in.
  out.state = out.foreign_writers.empty() && out.untrusted_owner ? TrustState::untrusted_owner
                                                                 : TrustState::foreign_writer;
  return out;
}

// Falls back to the principal's own text when the number does not parse or no account is found.
std::string principal_account_name(std::string_view principal) {
  auto number = [](std::string_view text) -> std::optional<std::uint32_t> {
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
  };
  std::string name;
  // Holds the strings the found entry points to, so the name is copied out of it.
  std::vector<char> buffer(16384);
  if (principal == kEveryone) return std::string(kEveryone);
  if (principal.starts_with("user:")) {
    if (auto uid = number(principal.substr(5))) {
      struct passwd entry {};
      struct passwd* found = nullptr;
      if (::getpwuid_r(*uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        name = found->pw_name;
    }
  } else if (principal.starts_with("group:")) {
    if (auto gid = number(principal.substr(6))) {
      struct group entry {};
      struct group* found = nullptr;
      if (::getgrgid_r(*gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->gr_name)
        name = found->gr_name;
    }
  }
  std::string out;
  const std::string_view source = name.empty() ? principal : std::string_view(name);
  for (char c : source) {
    const auto u = static_cast<unsigned char>(c);
    // An account name keeps spaces and bytes above 127, so UTF-8 letters survive; the fallback
    // text keeps visible ASCII only. Control characters are dropped from both.
    if (name.empty() ? (u >= 33 && u <= 126) : (u >= 32 && u != 127)) out.push_back(c);
    if (out.size() == 64) break;
  }
  return out;
}

}  // namespace qlm::platform
