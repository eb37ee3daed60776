#include "platform/file_trust.hpp"

#include <windows.h>
#include <aclapi.h>

#include "platform/windows/security_rules.hpp"

namespace qlm::platform {

bool open_file_trusted(NativeFile file) noexcept {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(reinterpret_cast<HANDLE>(file), SE_FILE_OBJECT,
                      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr, &dacl, nullptr,
                      &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  const bool trusted = windows::acl_trust_state(owner, dacl) == TrustState::trusted;
  LocalFree(descriptor);
  return trusted;
}

}  // namespace qlm::platform
