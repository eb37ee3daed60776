#pragma once
// Makes a file or folder writable by other users, as the launcher's trust checks must refuse it:
// POSIX modes that let the group and others write; on Windows an access entry that lets Everyone
// write. Answers whether the system kept it.
#ifdef _WIN32
// winsock2.h first: httplib, which many tests include after this, needs it before windows.h.
#include <winsock2.h>
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#else
#include <sys/stat.h>
#endif

#include <filesystem>

#include "support/wine.hpp"

namespace qlm::test {

inline constexpr const char* kAccessListNotKept = "the system kept no access list written to the file";

inline bool make_untrusted(const std::filesystem::path& path) {
#ifdef _WIN32
  PACL old_dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                            &old_dacl, nullptr, &descriptor) != ERROR_SUCCESS)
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
  bool ok =
      SetEntriesInAclW(1, &access, old_dacl, &new_dacl) == ERROR_SUCCESS &&
      SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                            nullptr, nullptr, new_dacl, nullptr) == ERROR_SUCCESS;
  LocalFree(new_dacl);
  LocalFree(descriptor);
  // Read back: the entry must be there for the check to see it. The entries are walked here, as
  // Wine has no GetEffectiveRightsFromAclW.
  PACL kept = nullptr;
  descriptor = nullptr;
  if (ok && GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                  &kept, nullptr, &descriptor) == ERROR_SUCCESS) {
    ok = false;
    for (DWORD i = 0; kept != nullptr && i < kept->AceCount && !ok; ++i) {
      void* ace = nullptr;
      if (!GetAce(kept, i, &ace) || static_cast<ACE_HEADER*>(ace)->AceType != ACCESS_ALLOWED_ACE_TYPE)
        continue;
      auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
      ok = (allowed->Mask & FILE_WRITE_DATA) != 0 && EqualSid(&allowed->SidStart, everyone);
    }
    LocalFree(descriptor);
  } else {
    ok = false;
  }
  LocalFree(everyone);
  return ok;
#else
  return ::chmod(path.c_str(), std::filesystem::is_directory(path) ? 0777 : 0666) == 0;
#endif
}

}  // namespace qlm::test

// Makes `entry` writable by others for a case; under Wine, where the system keeps no such entry,
// the case skips.
#define QLM_MAKE_UNTRUSTED(entry)                                                      \
  do {                                                                                 \
    if (!::qlm::test::make_untrusted(entry)) {                                         \
      if (::qlm::test::under_wine()) GTEST_SKIP() << ::qlm::test::kAccessListNotKept;  \
      FAIL() << "cannot let others write " << ::std::filesystem::path(entry).string(); \
    }                                                                                  \
  } while (false)
