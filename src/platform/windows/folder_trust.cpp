/*
 * Judges a folder and named files in it by the owner and access list of each, read through an open
 * handle. folder_is_trusted stops at the first object whose state is not trusted;
 * diagnose_folder_trust repeats that check and, when it does not pass, goes over the objects again
 * to gather who owns or may write to them. Both reach an object through open_for_security_read,
 * which settles its kind before its security is read. principal_account_name stands apart and
 * turns a SID's text into a bounded account name.
 */
#include "platform/folder_trust.hpp"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <winternl.h>

#include <algorithm>

#include "platform/ascii_case.hpp"
#include "platform/windows/handle_paths.hpp"
#include "platform/windows/security_rules.hpp"
#include "platform/windows/wide_text.hpp"

extern "C" NTSTATUS NTAPI NtOpenFile(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, ULONG,
                                     ULONG);

namespace qlm::platform {
namespace {

using windows::kWriteBits;

// As an option of NtOpenFile this opens a link or junction itself instead of following it to its
// target.
constexpr ULONG kOpenReparsePoint = 0x00200000;
constexpr NTSTATUS kAccessDenied = static_cast<NTSTATUS>(0xC0000022);

// Closes what it holds on every return path. Both empty values are checked because CreateFileW
// reports failure as INVALID_HANDLE_VALUE while the native call starts from null. Hand it on by
// reference: a copy would close the same handle twice.
struct Handle {
  HANDLE h = INVALID_HANDLE_VALUE;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE && h != nullptr) CloseHandle(h);
  }
};

// The reparse flag is tested first because a junction also carries the directory flag and would
// otherwise pass as a folder. A result of trusted here speaks of the kind alone, not yet of the
// security.
TrustState kind_state(DWORD attributes, bool expect_folder) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return TrustState::not_plain;
  if (((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) != expect_folder) return TrustState::not_plain;
  return TrustState::trusted;
}

// The entry of the parent's listing with the object's name (ASCII letters without case).
std::optional<DWORD> listed_attributes(const std::filesystem::path& path) {
  // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder at all.
  HANDLE parent = CreateFileW(path.parent_path().c_str(), FILE_LIST_DIRECTORY | SYNCHRONIZE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (parent == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::string wanted = windows::to_utf8(path.filename().native());
  const auto listed = windows::folder_entries(parent);
  CloseHandle(parent);
  if (!listed) return std::nullopt;
  for (const auto& entry : *listed) {
    if (platform::ascii_iequals(windows::to_utf8(entry.name), wanted)) return entry.attributes;
  }
  return std::nullopt;
}

// Opens the object to read its security, refusing what is not a plain object of the expected kind.
TrustState open_for_security_read(const std::filesystem::path& path, bool expect_folder, Handle& out) {
  // The handle goes to the caller's object at once, so it is closed there even when the kind is
  // refused below.
  out.h =
      CreateFileW(path.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_OPEN_REPARSE_POINT | (expect_folder ? FILE_FLAG_BACKUP_SEMANTICS : 0), nullptr);
  if (out.h != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(out.h, &info)) return TrustState::failure;
    return kind_state(info.dwFileAttributes, expect_folder);
  }
  // A folder found where a file is expected also lands here: without FILE_FLAG_BACKUP_SEMANTICS,
  // CreateFileW answers it with ERROR_ACCESS_DENIED. The native call can still open it, and
  // kind_state then reports not_plain.
  if (GetLastError() != ERROR_ACCESS_DENIED) return TrustState::failure;
  // Without the right to read attributes, the security alone, through the native call.
  std::wstring name = path.native();
  if (name.starts_with(L"\\\\?\\")) name.erase(0, 4);
  name = L"\\??\\" + name;
  // UNICODE_STRING counts bytes in a USHORT: 32767 characters make 65534 bytes, which fits, while
  // 32768 would make 65536 and wrap to 0.
  if (name.size() > 32'767) return TrustState::failure;
  // Only points into name, which must stay alive and unchanged until the call returns.
  UNICODE_STRING text{static_cast<USHORT>(name.size() * sizeof(wchar_t)),
                      static_cast<USHORT>(name.size() * sizeof(wchar_t)), name.data()};
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, nullptr, nullptr);
  IO_STATUS_BLOCK status{};
  HANDLE h = nullptr;
  const NTSTATUS opened =
      NtOpenFile(&h, READ_CONTROL, &attributes, &status,
                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, kOpenReparsePoint);
  if (opened == kAccessDenied) return TrustState::access_denied;
  if (opened < 0) return TrustState::failure;
  out.h = h;
  // This handle carries READ_CONTROL alone, so the attributes come from the parent's listing. When
  // that gives no answer the kind stays unknown and the object is refused.
  const auto listed = listed_attributes(path);
  if (!listed) return TrustState::access_denied;
  // The handle and the listing come from two separate lookups. Comparing the directory flag of
  // both refuses a pair that disagrees, as when the object was replaced by one of the other kind
  // in between.
  FILE_STANDARD_INFO standard{};
  if (!GetFileInformationByHandleEx(out.h, FileStandardInfo, &standard, sizeof standard) ||
      (standard.Directory != FALSE) != ((*listed & FILE_ATTRIBUTE_DIRECTORY) != 0)) {
    return TrustState::access_denied;
  }
  return kind_state(*listed, expect_folder);
}

// owner and dacl point into descriptor, the one block that is freed, so neither may be used after
// this object is gone. Call read once per object, since a second call would overwrite the pointer
// to the first block.
struct Security {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ~Security() {
    if (descriptor != nullptr) LocalFree(descriptor);
  }
  bool read(HANDLE h) {
    return GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                           nullptr, &dacl, nullptr, &descriptor) == ERROR_SUCCESS;
  }
};

// Keeps the order in which the SIDs were first seen.
void add_once(std::vector<std::string>& list, const std::string& sid) {
  if (std::find(list.begin(), list.end(), sid) == list.end()) list.push_back(sid);
}

}  // namespace

// Gives up before opening anything when the account's own SID cannot be had. A refusal from the
// open is returned unchanged; otherwise the owner and the list decide, while object still holds
// the handle.
TrustState folder_trust_state(const std::filesystem::path& path, bool expect_folder) {
  if (!windows::account_sid_text()) return TrustState::failure;
  Handle object;
  if (const auto opened = open_for_security_read(path, expect_folder, object); opened != TrustState::trusted)
    return opened;
  Security security;
  if (!security.read(object.h)) return TrustState::failure;
  return windows::acl_trust_state(security.owner, security.dacl);
}

// The folder comes first, then the names in their order, so the state returned belongs to the
// first object that did not pass. With no names the folder alone decides.
TrustState folder_is_trusted(const std::filesystem::path& folder, const std::vector<std::string>& names) {
  if (const auto state = folder_trust_state(folder, true); state != TrustState::trusted) return state;
  for (const auto& name : names) {
    if (const auto state = folder_trust_state(folder / windows::to_wide(name), false);
        state != TrustState::trusted)
      return state;
  }
  return TrustState::trusted;
}

// An empty result means the check passed. An object that cannot be opened or read ends the walk
// with that state alone, dropping what was gathered from earlier objects.
std::optional<TrustDiagnosis> diagnose_folder_trust(const std::filesystem::path& folder,
                                                    const std::vector<std::string>& names) {
  if (folder_is_trusted(folder, names) == TrustState::trusted) return std::nullopt;
  TrustDiagnosis out;
  if (!windows::account_sid_text()) return out;
  bool empty_list = false;
  std::vector<std::pair<std::filesystem::path, bool>> objects{{folder, true}};
  for (const auto& name : names) objects.emplace_back(folder / windows::to_wide(name), false);
  for (const auto& [path, as_folder] : objects) {
    Handle object;
    if (const auto opened = open_for_security_read(path, as_folder, object); opened != TrustState::trusted) {
      return TrustDiagnosis{{}, std::nullopt, opened};
    }
    Security security;
    const auto owner = security.read(object.h) ? windows::sid_text(security.owner) : std::nullopt;
    if (!owner) return TrustDiagnosis{{}, std::nullopt, TrustState::failure};
    // Keeps the first such owner only, while the writers are gathered over all the objects.
    if (!is_trusted_principal(*owner) && !out.untrusted_owner) out.untrusted_owner = *owner;
    // A null list is no list at all, which grants everyone full access; it is recorded as the
    // Everyone SID.
    if (security.dacl == nullptr) {
      add_once(out.foreign_writers, std::string(windows::kEveryoneSid));
      continue;
    }
    ACL_SIZE_INFORMATION size{};
    if (!GetAclInformation(security.dacl, &size, sizeof size, AclSizeInformation)) {
      return TrustDiagnosis{{}, std::nullopt, TrustState::failure};
    }
    // The opposite of a null list: one that is present but has no entries grants nobody access.
    if (size.AceCount == 0) empty_list = true;
    for (DWORD i = 0; i < size.AceCount; ++i) {
      void* ace = nullptr;
      if (!GetAce(security.dacl, i, &ace)) return TrustDiagnosis{{}, std::nullopt, TrustState::failure};
      // Entries of other types, such as denials, have no part in the result, and the cast below
      // holds only for this type.
      if (static_cast<const ACE_HEADER*>(ace)->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
      const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
      // The SID lies inside the entry itself, with SidStart as its first DWORD, so its address is
      // the SID's address.
      const auto sid = windows::sid_text(reinterpret_cast<PSID>(const_cast<DWORD*>(&allowed->SidStart)));
      if (!sid) return TrustDiagnosis{{}, std::nullopt, TrustState::failure};
      if ((allowed->Mask & kWriteBits) != 0 && !windows::exempt_writer(*sid))
        add_once(out.foreign_writers, *sid);
    }
  }
  // Foreign writers outrank an untrusted owner, which outranks an empty list. If the folder's list
  // is empty and a file in it has a foreign writer, the state is foreign_writer.
  if (out.foreign_writers.empty() && out.untrusted_owner) {
    out.state = TrustState::untrusted_owner;
  } else if (out.foreign_writers.empty() && empty_list) {
    out.state = TrustState::empty_list;
  } else {
    out.state = TrustState::foreign_writer;
  }
  return out;
}

// Falls back to the principal's own text when it does not parse as a SID or no account answers to
// it.
std::string principal_account_name(std::string_view principal) {
  PSID sid = nullptr;
  const std::wstring text = windows::to_wide(principal);
  if (ConvertStringSidToSidW(text.c_str(), &sid)) {
    wchar_t name[256], domain[256];
    DWORD name_size = 256, domain_size = 256;
    SID_NAME_USE use{};
    const BOOL found = LookupAccountSidW(nullptr, sid, name, &name_size, domain, &domain_size, &use);
    LocalFree(sid);
    if (found) {
      // On success the sizes hold the lengths without the terminator. On an English system
      // S-1-5-32-545 gives "BUILTIN\Users", while S-1-1-0 has an empty domain and gives just
      // "Everyone".
      const std::wstring full =
          domain_size > 0 ? std::wstring(domain, domain_size) + L"\\" + std::wstring(name, name_size)
                          : std::wstring(name, name_size);
      // Without control characters (below 32, 127 to 159), at most 64 characters.
      std::wstring kept;
      // Counts characters rather than UTF-16 units, so 64 characters outside the basic plane take
      // 128 units.
      std::size_t count = 0;
      for (std::size_t i = 0; i < full.size() && count < 64; ++i) {
        const wchar_t c = full[i];
        if (c < 32 || (c >= 127 && c <= 159)) continue;
        kept.push_back(c);
        // A high surrogate takes the next unit along with it, so the cut at 64 cannot split a
        // pair.
        const bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < full.size();
        if (pair) kept.push_back(full[++i]);
        ++count;
      }
      return windows::to_utf8(kept);
    }
  }
  std::string out;
  // Only printable ASCII without the space is kept.
  for (char c : principal)
    if (c >= 33 && c <= 126 && out.size() < 64) out.push_back(c);
  return out;
}

}  // namespace qlm::platform
