/*
 * Takes write access from group and others across a folder tree and takes over entries whose owner
 * no longer exists. harden_folder_for_user opens the top folder and starts a Walk; harden_object
 * reads one object's security, makes a Plan and writes it if apply is set, then harden_children
 * lists a folder and calls harden_object for its files and subfolders. Both share the Walk, which
 * carries the report and its running count. The first refusal or failure ends the walk, and
 * objects already changed stay changed.
 */
#include "platform/folder_fix.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <optional>

#include "platform/folder_path.hpp"
#include "platform/folder_trust.hpp"
#include "platform/unique_fd.hpp"

namespace qlm::platform {
namespace {

namespace fs = std::filesystem;

using Fd = UniqueFd;

std::unexpected<FixOutcome> outcome(FixOutcomeKind kind, std::string principal = {}) {
  return std::unexpected(FixOutcome{kind, std::move(principal)});
}

// Lets a call that takes a path act on the open object. This matters for files opened with O_PATH,
// on which fchmod fails.
std::string proc_name(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

bool trusted_uid(std::uint32_t uid) { return uid == 0 || uid == static_cast<std::uint32_t>(::geteuid()); }

// An owner counts as gone only when the user database positively knows no such user.
bool owner_is_live_account(std::uint32_t uid) {
  // With a return of 0, a null found means no such user. A failed lookup counts as a live owner,
  // so ownership is not taken on a guess.
  struct passwd entry {};
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  const int error = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found);
  return error != 0 || found != nullptr;
}

// The mode is written only when access is empty; otherwise the access list is written instead. The
// two lists are copies with write access already cut, and changes holds what the report needs.
struct Plan {
  mode_t mode = 0;
  std::optional<std::vector<AclEntry>> access;
  std::optional<std::vector<AclEntry>> folder_default;
  std::vector<AclChange> changes;
};

// Bits 6 (read, write) cut to 4 count as reduced; bits 2 cut to 0 count as removed.
AclChange::Kind cut_kind(std::uint16_t remaining) {
  return remaining == 0 ? AclChange::Kind::removed : AclChange::Kind::reduced;
}

// Takes write access from the owning group, the mask and everyone in one list; refuses named
// users and groups that may write. `changes` gets one entry per principal that lost access.
std::optional<FixOutcome> plan_list(std::vector<AclEntry>& entries, std::uint32_t owning_group,
                                    std::vector<AclChange>& changes) {
  // Read before the loop, which clears the mask's write bit. The mask caps named entries: a named
  // user with rw- under a mask of r-- cannot write and is no reason to refuse.
  const bool mask_writes = (acl_mask_bits(entries) & kAclWrite) != 0;
  for (auto& e : entries) {
    const bool writes = (e.perm & kAclWrite) != 0;
    switch (e.tag) {
      case AclTag::user:
        // Root and the current user may keep a named write entry; for another user the whole fix
        // is refused rather than silently cutting an explicit grant.
        if (writes && mask_writes && !trusted_uid(e.id))
          return FixOutcome{FixOutcomeKind::refused_other_writer, user_principal(e.id)};
        break;
      case AclTag::group:
        if (writes && mask_writes)
          return FixOutcome{FixOutcomeKind::refused_other_writer, group_principal(e.id)};
        break;
      case AclTag::group_obj:
        if (writes) {
          e.perm = static_cast<std::uint16_t>(e.perm & ~kAclWrite);
          changes.push_back({cut_kind(e.perm), group_principal(owning_group)});
        }
        break;
      case AclTag::mask:
        e.perm = static_cast<std::uint16_t>(e.perm & ~kAclWrite);
        break;
      case AclTag::other:
        if (writes) {
          e.perm = static_cast<std::uint16_t>(e.perm & ~kAclWrite);
          changes.push_back({cut_kind(e.perm), std::string(kEveryone)});
        }
        break;
      // The owner's own bits are left to plan_access, which may add to them.
      case AclTag::user_obj:
        break;
    }
  }
  return std::nullopt;
}

// Works out the new access without touching the object. Where an access list exists the changes go
// into it, otherwise into the mode bits. The owner gets back missing rights: rwx on a folder, rw
// on a file.
[[nodiscard]] std::expected<Plan, FixOutcome> plan_access(const ObjectSecurity& security, bool folder) {
  Plan plan;
  plan.mode = security.mode & 07777;
  const mode_t owner_needs = folder ? S_IRWXU : (S_IRUSR | S_IWUSR);
  const std::string self = user_principal(static_cast<std::uint32_t>(::geteuid()));
  if (security.access) {
    auto entries = *security.access;
    if (auto refused = plan_list(entries, security.group, plan.changes)) return std::unexpected(*refused);
    for (auto& e : entries) {
      if (e.tag != AclTag::user_obj) continue;
      // List entries hold three bits, so the owner's part of the mode is moved down: 0700 becomes
      // 7 and 0600 becomes 6.
      const auto needs = static_cast<std::uint16_t>(owner_needs >> 6);
      if ((e.perm & needs) != needs) {
        e.perm = static_cast<std::uint16_t>(e.perm | needs);
        plan.changes.push_back({AclChange::Kind::added, self});
      }
    }
    plan.access = std::move(entries);
  } else {
    if (plan.mode & S_IWGRP) {
      plan.mode &= ~S_IWGRP;
      // Judged after the write bit is gone: 0775 becomes 0755, whose group digit 5 means reduced;
      // 0720 becomes 0700, whose 0 means removed.
      plan.changes.push_back({cut_kind((plan.mode >> 3) & 7), group_principal(security.group)});
    }
    if (plan.mode & S_IWOTH) {
      plan.mode &= ~S_IWOTH;
      plan.changes.push_back({cut_kind(plan.mode & 7), std::string(kEveryone)});
    }
    if ((plan.mode & owner_needs) != owner_needs) {
      plan.mode |= owner_needs;
      plan.changes.push_back({AclChange::Kind::added, self});
    }
  }
  // The default list is what new entries in the folder inherit, so write access left there would
  // come back with the next file created.
  if (security.folder_default) {
    auto entries = *security.folder_default;
    if (auto refused = plan_list(entries, security.group, plan.changes)) return std::unexpected(*refused);
    plan.folder_default = std::move(entries);
  }
  return plan;
}

// Takes an errno value. Lack of rights is reported apart, since running with more rights can solve
// it.
FixOutcomeKind write_failure(int error) {
  return error == EPERM || error == EACCES ? FixOutcomeKind::needs_admin : FixOutcomeKind::failed;
}

// An empty result means success. If the default list fails, the access list or mode written before
// it stays in place.
std::optional<FixOutcome> write_plan(int fd, const Plan& plan, bool folder) {
  if (plan.access) {
    if (auto written = write_acl(fd, AclKind::access, *plan.access); !written)
      return FixOutcome{write_failure(written.error().value()), {}};
  } else if (::chmod(proc_name(fd).c_str(), plan.mode) != 0) {
    return FixOutcome{write_failure(errno), {}};
  }
  if (folder && plan.folder_default) {
    if (auto written = write_acl(fd, AclKind::folder_default, *plan.folder_default); !written)
      return FixOutcome{write_failure(written.error().value()), {}};
  }
  return std::nullopt;
}

struct Walk {
  bool apply = false;
  FixReport report;
};

// Only principals that lost access are listed, once each, though they may turn up on many objects.
void add_affected(FixReport& report, const std::vector<AclChange>& changes) {
  for (const auto& change : changes) {
    if (change.kind == AclChange::Kind::added) continue;
    if (std::find(report.affected_principals.begin(), report.affected_principals.end(), change.principal) ==
        report.affected_principals.end())
      report.affected_principals.push_back(change.principal);
  }
}

// Declared ahead because harden_object and harden_children call each other.
[[nodiscard]] std::expected<void, FixOutcome> harden_object(Walk& walk, int fd, bool is_root,
                                                            std::uint32_t depth);

[[nodiscard]] std::expected<void, FixOutcome> harden_children(Walk& walk, int folder_fd,
                                                              std::uint32_t depth) {
  // A fresh open of the same folder, since closedir closes the descriptor given to fdopendir and
  // folder_fd is still needed below.
  const int listing = ::openat(folder_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return outcome(errno == EACCES ? FixOutcomeKind::needs_admin : FixOutcomeKind::failed);
  DIR* dir = ::fdopendir(listing);
  if (!dir) {
    ::close(listing);
    return outcome(FixOutcomeKind::failed);
  }
  std::vector<std::string> names;
  // readdir returns null both at the end and on an error; only errno tells them apart, so it is
  // cleared before every call.
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
    errno = 0;
  }
  // Kept before closedir can change errno. A partly read folder fails the walk instead of leaving
  // entries unvisited.
  const int list_error = errno;
  ::closedir(dir);
  if (list_error != 0) return outcome(FixOutcomeKind::failed);
  // A fixed order lets a dry run and a real run over the same tree meet its entries in the same
  // sequence.
  std::sort(names.begin(), names.end());

  for (const auto& name : names) {
    // The top folder has depth 0. The limits are tested before an entry is looked at, so even one
    // that would be left alone can end the walk as too_large.
    if (depth + 1 > kFixDepthLimit || walk.report.objects >= kFixObjectLimit)
      return outcome(FixOutcomeKind::too_large);
    struct stat listed {};
    if (::fstatat(folder_fd, name.c_str(), &listed, AT_SYMLINK_NOFOLLOW) != 0)
      return outcome(FixOutcomeKind::failed);
    const bool folder = S_ISDIR(listed.st_mode);
    if (!folder && !S_ISREG(listed.st_mode)) {
      ++walk.report.left_alone;  // links and special files are never followed or changed
      continue;
    }
    // O_PATH needs no read permission on the file itself, so a file its owner cannot read can
    // still be repaired. Folders need a real open because they are listed.
    const int flags =
        folder ? O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC : O_PATH | O_NOFOLLOW | O_CLOEXEC;
    const int child = ::openat(folder_fd, name.c_str(), flags);
    if (child < 0) {
      if (errno == ELOOP) {
        ++walk.report.left_alone;  // swapped for a link after the listing
        continue;
      }
      return outcome(errno == EACCES ? FixOutcomeKind::needs_admin : FixOutcomeKind::failed);
    }
    // Closes the child on the early returns, on continue and after the recursion.
    Fd held(child);
    struct stat opened {};
    // A file swapped for a folder, or the reverse, between listing and opening ends the walk.
    if (::fstat(child, &opened) != 0 || S_ISDIR(opened.st_mode) != folder)
      return outcome(FixOutcomeKind::failed);
    // Another name, perhaps outside this tree, shares the inode, and a change here would reach it
    // too. Folders are exempt because their link count commonly grows with their subfolders.
    if (!folder && opened.st_nlink > 1) {
      ++walk.report.left_alone;
      continue;
    }
    if (auto done = harden_object(walk, child, false, depth + 1); !done) return done;
  }
  return {};
}

[[nodiscard]] std::expected<void, FixOutcome> harden_object(Walk& walk, int fd, bool is_root,
                                                            std::uint32_t depth) {
  if (depth > kFixDepthLimit || walk.report.objects >= kFixObjectLimit)
    return outcome(FixOutcomeKind::too_large);
  const auto security = read_object_security(fd);
  if (!security) return outcome(FixOutcomeKind::failed);
  const bool folder = S_ISDIR(security->mode);
  // Planning and the owner check come before the counters and any write, so a refused object is
  // neither counted nor altered.
  auto plan = plan_access(*security, folder);
  if (!plan) return std::unexpected(plan.error());

  const bool owner_trusted = trusted_uid(security->owner);
  if (!owner_trusted && owner_is_live_account(security->owner))
    return outcome(FixOutcomeKind::refused_live_owner, user_principal(security->owner));

  ++walk.report.objects;
  if (is_root) walk.report.previous_owner = user_principal(security->owner);
  add_affected(walk.report, plan->changes);

  // The top folder is written even when its plan has no changes, so a run on it always needs the
  // right to change it.
  const bool must_write = is_root || !plan->changes.empty() || !owner_trusted;
  if (must_write) {
    // Only root may give an entry a new owner, and only its owner (or root) may change its access.
    const bool root = ::geteuid() == 0;
    // Tested in a dry run too, so the preview reports needs_admin where the real run would stop.
    if (!root && (!owner_trusted || security->owner != static_cast<std::uint32_t>(::geteuid())))
      return outcome(FixOutcomeKind::needs_admin);
    ++walk.report.changed;
    if (!owner_trusted) ++walk.report.owner_changes;
    if (walk.apply) {
      // The empty name with AT_EMPTY_PATH means the descriptor itself, and a group of -1 keeps the
      // group. The owner goes first because a change of owner may clear set-id bits, which a
      // planned mode then restores.
      if (!owner_trusted && ::fchownat(fd, "", ::geteuid(), static_cast<gid_t>(-1), AT_EMPTY_PATH) != 0)
        return outcome(write_failure(errno));
      if (auto failed = write_plan(fd, *plan, folder)) return std::unexpected(*failed);
    }
  }
  // Children come after their folder, so in a real run write access has been cut there before its
  // entries are listed.
  if (folder) return harden_children(walk, fd, depth);
  return {};
}

// The open folder is the one the request names: the same device and inode as the path resolved
// now. Folders above it may be links (a home reached through one), so the kernel's name of the
// open folder need not read like the request.
bool final_path_matches(int fd, const fs::path& requested) {
  struct stat opened {
  }, named{};
  // stat follows links while fstat asks the open folder, so a path that now leads to another
  // folder gives a different pair and fails.
  if (::fstat(fd, &opened) != 0 || ::stat(requested.c_str(), &named) != 0) return false;
  return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace

// With apply off, the same checks and counts run and nothing is written, so the report is a
// preview. On failure only the outcome is returned, without the counts gathered so far.
[[nodiscard]] std::expected<FixReport, FixOutcome> harden_folder_for_user(const fs::path& requested,
                                                                          bool apply) {
  const fs::path folder = normal_folder_path(requested);
  // A launcher started with raised rights (set-user-id or set-group-id) would hand the folder to
  // the wrong user.
  if (::getuid() != ::geteuid() || ::getgid() != ::getegid()) return outcome(FixOutcomeKind::elevated);
  if (!folder.is_absolute()) return outcome(FixOutcomeKind::failed);
  // O_NOFOLLOW applies to the last name only; a link there is reported as not_a_folder, while
  // links higher up are allowed.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP || errno == ENOTDIR) return outcome(FixOutcomeKind::not_a_folder);
    return outcome(errno == EACCES ? FixOutcomeKind::needs_admin : FixOutcomeKind::failed);
  }
  // Keeps the top folder open for the whole walk, as children are opened relative to it.
  Fd held(fd);
  if (!final_path_matches(fd, folder)) return outcome(FixOutcomeKind::failed);
  Walk walk;
  walk.apply = apply;
  if (auto done = harden_object(walk, fd, true, 0); !done) return std::unexpected(done.error());
  return walk.report;
}

}  // namespace qlm::platform
