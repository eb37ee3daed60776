#include "platform/folder_fix.hpp"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <winternl.h>

#include <algorithm>
#include <optional>

#include "platform/ascii_case.hpp"
#include "platform/windows/current_user.hpp"
#include "platform/windows/handle_paths.hpp"
#include "platform/windows/security_rules.hpp"
#include "platform/windows/wide_text.hpp"

extern "C" NTSTATUS NTAPI NtCreateFile(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK,
                                       PLARGE_INTEGER, ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);

namespace qlm::platform {
namespace {

using windows::kWriteBits;

constexpr DWORD kReadBits = 0xA01200A9;
constexpr DWORD kReadKept = 0xA00000A9;
constexpr DWORD kGenericAllRead = 0x1200A9;
constexpr DWORD kFullControl = 0x1F01FF;
constexpr BYTE kInheritBoth = 0x03;  // object and container inherit
constexpr BYTE kInheritOnly = 0x08;
constexpr BYTE kInherited = 0x10;

constexpr ULONG kOpenReparsePoint = 0x00200000;
constexpr ULONG kSynchronousIo = 0x00000020;
constexpr ULONG kDispositionOpen = 1;
constexpr NTSTATUS kAccessDenied = static_cast<NTSTATUS>(0xC0000022);
constexpr NTSTATUS kSharingViolation = static_cast<NTSTATUS>(0xC0000043);

std::unexpected<FixOutcome> outcome(FixOutcomeKind kind, std::string principal = {}) {
  return std::unexpected(FixOutcome{kind, std::move(principal)});
}

struct Entry {
  std::string sid;
  DWORD mask = 0;
  BYTE kind = 2;  // 0 allow, 1 deny, 2 any other type
  BYTE flags = 0;
};

struct Security {
  std::string owner;
  std::optional<std::vector<Entry>> entries;
  bool dacl_protected = false;
};

struct Handle {
  HANDLE h = nullptr;
  Handle() = default;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (h != nullptr) CloseHandle(h);
  }
};

std::optional<Security> read_object_security(HANDLE object) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(object, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                      nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  struct Free {
    PSECURITY_DESCRIPTOR d;
    ~Free() { LocalFree(d); }
  } freed{descriptor};
  Security out;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  const auto owner_text = windows::sid_text(owner);
  if (!owner_text || !GetSecurityDescriptorControl(descriptor, &control, &revision)) return std::nullopt;
  out.owner = *owner_text;
  out.dacl_protected = (control & SE_DACL_PROTECTED) != 0;
  if (dacl == nullptr) return out;
  ACL_SIZE_INFORMATION size{};
  if (!GetAclInformation(dacl, &size, sizeof size, AclSizeInformation)) return std::nullopt;
  std::vector<Entry> entries;
  for (DWORD i = 0; i < size.AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) return std::nullopt;
    const auto* header = static_cast<const ACE_HEADER*>(ace);
    Entry entry;
    entry.flags = header->AceFlags;
    if (header->AceType == ACCESS_ALLOWED_ACE_TYPE || header->AceType == ACCESS_DENIED_ACE_TYPE) {
      const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
      const auto sid = windows::sid_text(reinterpret_cast<PSID>(const_cast<DWORD*>(&allowed->SidStart)));
      if (!sid) return std::nullopt;
      entry.sid = *sid;
      entry.mask = allowed->Mask;
      entry.kind = header->AceType == ACCESS_ALLOWED_ACE_TYPE ? 0 : 1;
    }
    entries.push_back(std::move(entry));
  }
  out.entries = std::move(entries);
  return out;
}

bool all_digits(std::string_view part) {
  return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The groups whose write access the fix may take: everyone and the broad built-in groups, and a
// domain's Domain Users or Domain Guests.
bool broad_group(std::string_view sid) {
  static constexpr std::string_view kBroad[] = {"S-1-1-0",      "S-1-5-2",     "S-1-5-4",    "S-1-5-11",
                                                "S-1-5-113",    "S-1-15-2-1",  "S-1-15-2-2", "S-1-5-32-545",
                                                "S-1-5-32-546", "S-1-5-32-547"};
  for (auto broad : kBroad)
    if (platform::ascii_iequals(sid, broad)) return true;
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const auto dash = sid.find('-', start);
    parts.push_back(sid.substr(start, dash == std::string_view::npos ? sid.npos : dash - start));
    if (dash == std::string_view::npos) break;
    start = dash + 1;
  }
  return parts.size() == 8 && parts[0] == "S" && parts[1] == "1" && parts[2] == "5" && parts[3] == "21" &&
         all_digits(parts[4]) && all_digits(parts[5]) && all_digits(parts[6]) &&
         (parts[7] == "513" || parts[7] == "514");
}

struct Plan {
  std::vector<Entry> entries;
  std::vector<AclChange> changes;
};

[[nodiscard]] std::expected<Plan, FixOutcome> plan_access_list(const std::vector<Entry>& entries,
                                                               const std::string& account, bool is_folder,
                                                               bool is_root) {
  Plan plan;
  for (const auto& entry : entries) {
    if (entry.kind == 2) return outcome(FixOutcomeKind::refused_unsupported_entry);
    if (entry.kind == 1 || (entry.mask & kWriteBits) == 0 || windows::exempt_writer(entry.sid)) {
      plan.entries.push_back(entry);
      continue;
    }
    if (!broad_group(entry.sid)) return outcome(FixOutcomeKind::refused_other_writer, entry.sid);
    DWORD reduced = entry.mask & kReadBits;
    if ((entry.mask & GENERIC_ALL) != 0) reduced |= kGenericAllRead;
    if ((reduced & kReadKept) != 0) {
      Entry kept = entry;
      kept.mask = reduced;
      plan.entries.push_back(kept);
      plan.changes.push_back({AclChange::Kind::reduced, entry.sid});
    } else {
      plan.changes.push_back({AclChange::Kind::removed, entry.sid});
    }
  }
  for (const std::string& sid :
       {std::string(windows::kSystemSid), std::string(windows::kAdministratorsSid), account}) {
    const bool present = std::any_of(plan.entries.begin(), plan.entries.end(), [&](const Entry& e) {
      if (e.kind != 0 || !platform::ascii_iequals(e.sid, sid) || (e.mask & kFullControl) != kFullControl)
        return false;
      return is_folder ? (e.flags & (kInheritBoth | kInheritOnly)) == kInheritBoth
                       : (e.flags & kInheritOnly) == 0;
    });
    if (!present) {
      plan.entries.push_back({sid, kFullControl, 0, static_cast<BYTE>(is_folder ? kInheritBoth : 0)});
      plan.changes.push_back({AclChange::Kind::added, sid});
    }
  }
  if (is_root)
    for (auto& e : plan.entries) e.flags &= static_cast<BYTE>(~kInherited);
  // Explicit before inherited, and within each, deny before allow.
  std::stable_sort(plan.entries.begin(), plan.entries.end(), [](const Entry& a, const Entry& b) {
    const int ra = ((a.flags & kInherited) != 0 ? 2 : 0) + (a.kind == 1 ? 0 : 1);
    const int rb = ((b.flags & kInherited) != 0 ? 2 : 0) + (b.kind == 1 ? 0 : 1);
    return ra < rb;
  });
  return plan;
}

std::unexpected<FixOutcome> security_failure(DWORD error) {
  const bool admin =
      error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_OWNER || error == ERROR_PRIVILEGE_NOT_HELD;
  return outcome(admin ? FixOutcomeKind::needs_admin : FixOutcomeKind::failed);
}

[[nodiscard]] std::expected<void, FixOutcome> write_owner(HANDLE object, PSID owner) {
  SECURITY_DESCRIPTOR descriptor;
  if (!InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorOwner(&descriptor, owner, FALSE)) {
    return outcome(FixOutcomeKind::failed);
  }
  if (!SetKernelObjectSecurity(object, OWNER_SECURITY_INFORMATION, &descriptor))
    return security_failure(GetLastError());
  return {};
}

[[nodiscard]] std::expected<void, FixOutcome> write_access_list(HANDLE object,
                                                                const std::vector<Entry>& entries,
                                                                bool protect) {
  std::vector<PSID> sids;
  struct Free {
    std::vector<PSID>& sids;
    ~Free() {
      for (PSID s : sids) LocalFree(s);
    }
  } freed{sids};
  DWORD size = 8;
  for (const auto& e : entries) {
    PSID sid = nullptr;
    if (!ConvertStringSidToSidW(windows::to_wide(e.sid).c_str(), &sid))
      return outcome(FixOutcomeKind::failed);
    sids.push_back(sid);
    size += (8 + GetLengthSid(sid) + 3) & ~3u;
  }
  if (size > 65'536) return outcome(FixOutcomeKind::failed);
  std::vector<unsigned char> buffer(size);
  auto* acl = reinterpret_cast<PACL>(buffer.data());
  if (!InitializeAcl(acl, size, ACL_REVISION2)) return outcome(FixOutcomeKind::failed);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    const BOOL added = e.kind == 0   ? AddAccessAllowedAceEx(acl, ACL_REVISION2, e.flags, e.mask, sids[i])
                       : e.kind == 1 ? AddAccessDeniedAceEx(acl, ACL_REVISION2, e.flags, e.mask, sids[i])
                                     : FALSE;
    if (!added) return outcome(FixOutcomeKind::failed);
  }
  SECURITY_DESCRIPTOR descriptor;
  if (!InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE) ||
      !SetSecurityDescriptorControl(
          &descriptor, SE_DACL_PROTECTED | SE_DACL_AUTO_INHERITED,
          protect ? SE_DACL_PROTECTED | SE_DACL_AUTO_INHERITED : SE_DACL_AUTO_INHERITED)) {
    return outcome(FixOutcomeKind::failed);
  }
  const SECURITY_INFORMATION what =
      DACL_SECURITY_INFORMATION |
      (protect ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION);
  if (!SetKernelObjectSecurity(object, what, &descriptor)) return security_failure(GetLastError());
  return {};
}

// Not live only when the system says the SID maps to no account at all.
bool owner_is_live_account(const std::string& sid_text) {
  PSID sid = nullptr;
  if (!ConvertStringSidToSidW(windows::to_wide(sid_text).c_str(), &sid)) return true;
  wchar_t name[256], domain[256];
  DWORD name_size = 256, domain_size = 256;
  SID_NAME_USE use{};
  const BOOL found = LookupAccountSidW(nullptr, sid, name, &name_size, domain, &domain_size, &use);
  const DWORD error = GetLastError();
  LocalFree(sid);
  return found || error != ERROR_NONE_MAPPED;
}

struct Context {
  std::string account;
  PSID account_sid = nullptr;
  FixReport report;
  bool apply = false;
};

// The open folder's entries; a name no plain entry can have fails the fix.
[[nodiscard]] std::expected<std::vector<windows::FolderEntry>, FixOutcome> list_folder_entries(
    HANDLE folder) {
  auto entries = windows::folder_entries(folder);
  if (!entries) return outcome(FixOutcomeKind::failed);
  for (const auto& entry : *entries)
    if (entry.name.empty() || entry.name.find_first_of(std::wstring_view(L"/:\\\0", 4)) != std::wstring::npos)
      return outcome(FixOutcomeKind::failed);
  return std::move(*entries);
}

NTSTATUS open_object(HANDLE parent, const std::wstring& name, ACCESS_MASK access, ULONG share, ULONG options,
                     HANDLE& out) {
  UNICODE_STRING text{static_cast<USHORT>(name.size() * sizeof(wchar_t)),
                      static_cast<USHORT>(name.size() * sizeof(wchar_t)), const_cast<wchar_t*>(name.data())};
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &text, parent == nullptr ? OBJ_CASE_INSENSITIVE : 0, parent,
                             nullptr);
  IO_STATUS_BLOCK status{};
  return NtCreateFile(&out, access, &attributes, &status, nullptr, 0, share, kDispositionOpen,
                      options | kOpenReparsePoint, nullptr, 0);
}

bool final_path_matches(HANDLE folder, const std::wstring& requested) {
  if (!requested.starts_with(L"\\??\\")) return false;
  auto final_path = windows::final_path_of(folder);
  if (!final_path) return false;
  std::wstring found = std::move(*final_path);
  if (found.starts_with(L"\\\\?\\")) found.erase(0, 4);
  std::wstring wanted = requested.substr(4);
  while (!found.empty() && found.back() == L'\\') found.pop_back();
  while (!wanted.empty() && wanted.back() == L'\\') wanted.pop_back();
  return platform::ascii_iequals(windows::to_utf8(found), windows::to_utf8(wanted));
}

[[nodiscard]] std::expected<void, FixOutcome> harden_object(Context& ctx, HANDLE parent,
                                                            const std::wstring& name,
                                                            std::optional<DWORD> listed,
                                                            std::uint32_t depth) {
  if (depth > kFixDepthLimit || ctx.report.objects >= kFixObjectLimit)
    return outcome(FixOutcomeKind::too_large);
  if (listed && (*listed & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    ++ctx.report.left_alone;
    return {};
  }
  const bool is_root = parent == nullptr;
  const bool as_folder = is_root || (listed && (*listed & FILE_ATTRIBUTE_DIRECTORY) != 0);
  if (name.size() > 32'767) return outcome(FixOutcomeKind::failed);
  const ACCESS_MASK extra = as_folder ? SYNCHRONIZE | FILE_LIST_DIRECTORY : 0;
  const ULONG share = as_folder ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const ULONG sync = as_folder ? kSynchronousIo : 0;
  const struct Attempt {
    ACCESS_MASK access;
    ULONG options;
    bool can_write_dacl;
  } attempts[] = {{extra | WRITE_DAC | READ_CONTROL | FILE_READ_ATTRIBUTES, sync, true},
                  {extra | READ_CONTROL | FILE_READ_ATTRIBUTES, sync, false},
                  {WRITE_DAC | READ_CONTROL, 0, true},
                  {READ_CONTROL, 0, false}};
  Handle object;
  int used = -1;
  for (int i = 0; i < 4; ++i) {
    const NTSTATUS status =
        open_object(parent, name, attempts[i].access, share, attempts[i].options, object.h);
    if (status >= 0) {
      used = i;
      break;
    }
    object.h = nullptr;
    if (status == kSharingViolation) return outcome(FixOutcomeKind::in_use);
    if (status != kAccessDenied) return outcome(FixOutcomeKind::failed);
  }
  if (used < 0) return outcome(FixOutcomeKind::needs_admin);
  const bool can_write_dacl = attempts[used].can_write_dacl;
  const bool can_list = used < 2;

  DWORD attributes = 0;
  std::uint64_t links = 1;
  if (can_list) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(object.h, &info)) return outcome(FixOutcomeKind::failed);
    attributes = info.dwFileAttributes;
    links = info.nNumberOfLinks;
    if (listed &&
        ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != ((*listed & FILE_ATTRIBUTE_DIRECTORY) != 0))
      return outcome(FixOutcomeKind::failed);
  } else {
    if (is_root) return outcome(FixOutcomeKind::needs_admin);
    FILE_STANDARD_INFO standard{};
    if (!GetFileInformationByHandleEx(object.h, FileStandardInfo, &standard, sizeof standard) ||
        (standard.Directory != FALSE) != ((*listed & FILE_ATTRIBUTE_DIRECTORY) != 0)) {
      return outcome(FixOutcomeKind::failed);
    }
    attributes = *listed;
    links = standard.NumberOfLinks;
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    if (is_root) return outcome(FixOutcomeKind::not_a_folder);
    ++ctx.report.left_alone;
    return {};
  }
  const bool is_folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (is_root && !is_folder) return outcome(FixOutcomeKind::not_a_folder);
  if (is_root && !final_path_matches(object.h, name)) return outcome(FixOutcomeKind::failed);
  if (!is_folder && links > 1) {
    ++ctx.report.left_alone;
    return {};
  }

  auto security = read_object_security(object.h);
  if (!security) return outcome(FixOutcomeKind::failed);
  const std::vector<Entry> entries =
      security->entries ? *security->entries
                        : std::vector<Entry>{{std::string(windows::kEveryoneSid), kFullControl, 0, 0x03}};
  auto plan = plan_access_list(entries, ctx.account, is_folder, is_root);
  if (!plan) return std::unexpected(plan.error());
  const bool trusted_owner = is_trusted_principal(security->owner);
  if (!trusted_owner && owner_is_live_account(security->owner))
    return outcome(FixOutcomeKind::refused_live_owner, security->owner);

  ++ctx.report.objects;
  if (is_root) ctx.report.previous_owner = security->owner;
  for (const auto& change : plan->changes) {
    if (change.kind == AclChange::Kind::added) continue;
    auto& affected = ctx.report.affected_principals;
    if (std::find(affected.begin(), affected.end(), change.principal) == affected.end())
      affected.push_back(change.principal);
  }
  if (is_folder && !can_list) return outcome(FixOutcomeKind::needs_admin);

  const bool changes = !plan->changes.empty();
  const bool protect = is_root || security->dacl_protected;
  if (is_root || changes || !trusted_owner) {
    if (!can_write_dacl) return outcome(FixOutcomeKind::needs_admin);
    ++ctx.report.changed;
    if (!trusted_owner) {
      ++ctx.report.owner_changes;
      Handle owner_handle;
      const NTSTATUS status =
          open_object(parent, name, WRITE_OWNER | WRITE_DAC | READ_CONTROL, share, 0, owner_handle.h);
      if (status < 0) {
        owner_handle.h = nullptr;
        if (status == kAccessDenied) return outcome(FixOutcomeKind::needs_admin);
        if (status == kSharingViolation) return outcome(FixOutcomeKind::in_use);
        return outcome(FixOutcomeKind::failed);
      }
      if (ctx.apply) {
        if (auto written = write_owner(owner_handle.h, ctx.account_sid); !written) return written;
        if (auto written = write_access_list(object.h, plan->entries, protect); !written) return written;
      }
    } else if (ctx.apply) {
      if (auto written = write_access_list(object.h, plan->entries, protect); !written) return written;
    }
  }

  if (is_folder) {
    auto children = list_folder_entries(object.h);
    if (!children) return std::unexpected(children.error());
    for (const auto& child : *children) {
      if (auto done = harden_object(ctx, object.h, child.name, child.attributes, depth + 1); !done)
        return done;
    }
  }
  return {};
}

}  // namespace

[[nodiscard]] std::expected<FixReport, FixOutcome> harden_folder_for_user(const std::filesystem::path& folder,
                                                                          bool apply) {
  // Unknown counts as elevated: the fix must never write an administrator's rules by mistake.
  if (windows::current_process_elevated().value_or(true)) return outcome(FixOutcomeKind::elevated);
  const auto& account = windows::account_sid_text();
  PSID sid = nullptr;
  if (!account || !ConvertStringSidToSidW(windows::to_wide(*account).c_str(), &sid))
    return outcome(FixOutcomeKind::failed);
  struct Free {
    PSID s;
    ~Free() { LocalFree(s); }
  } freed{sid};
  std::wstring path = folder.native();
  if (path.starts_with(L"\\\\?\\")) path.erase(0, 4);
  const bool drive = path.size() >= 3 &&
                     ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
                     path[1] == L':' && path[2] == L'\\';
  if (!drive) return outcome(FixOutcomeKind::failed);
  Context ctx{*account, sid, {}, apply};
  if (auto done = harden_object(ctx, nullptr, L"\\??\\" + path, std::nullopt, 0); !done)
    return std::unexpected(done.error());
  return ctx.report;
}

}  // namespace qlm::platform
