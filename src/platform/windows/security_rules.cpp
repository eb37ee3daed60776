/*
 * Judges whether an object's owner and access list leave writing to accepted accounts only.
 * acl_trust_state turns the owner and the SIDs of plain allow entries into text through sid_text,
 * then puts that text to is_trusted_principal and exempt_writer. The current account's SID is one
 * process-wide value behind those checks.
 */
#include "platform/windows/security_rules.hpp"

#include <sddl.h>

#include "platform/ascii_case.hpp"
#include "platform/windows/current_user.hpp"
#include "platform/windows/wide_text.hpp"

namespace qlm::platform::windows {
const std::optional<std::string>& account_sid_text() {
  // The first call fixes the result for the life of the process, a failed read included.
  static const std::optional<std::string> text = []() -> std::optional<std::string> {
    const std::wstring sid = current_user_sid_text();
    if (sid.empty()) return std::nullopt;
    return to_utf8(sid);
  }();
  return text;
}

std::optional<std::string> sid_text(PSID sid) {
  if (sid == nullptr || !IsValidSid(sid)) return std::nullopt;
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text)) return std::nullopt;
  std::string out = to_utf8(text);
  LocalFree(text);
  return out;
}

bool exempt_writer(std::string_view sid) {
  return is_trusted_principal(sid) || sid == kOwnerRights || sid == kCreatorOwner;
}

TrustState acl_trust_state(PSID owner, PACL dacl) {
  const auto owner_text = sid_text(owner);
  if (!owner_text) return TrustState::failure;
  if (!is_trusted_principal(*owner_text)) return TrustState::untrusted_owner;
  // No DACL at all means full access for everyone, whereas an empty one grants nothing and gets
  // its own result below.
  if (dacl == nullptr) return TrustState::foreign_writer;
  ACL_SIZE_INFORMATION size{};
  if (!GetAclInformation(dacl, &size, sizeof size, AclSizeInformation)) return TrustState::failure;
  if (size.AceCount == 0) return TrustState::empty_list;
  for (DWORD i = 0; i < size.AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) return TrustState::failure;
    const auto* header = static_cast<const ACE_HEADER*>(ace);
    switch (header->AceType) {
      case ACCESS_ALLOWED_ACE_TYPE:
      case ACCESS_ALLOWED_CALLBACK_ACE_TYPE: {
        // Both entry types keep mask and SID at the same place.
        const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
        const auto sid = sid_text(reinterpret_cast<PSID>(const_cast<DWORD*>(&allowed->SidStart)));
        if (!sid) return TrustState::failure;
        // A mask of 0x1200A9 shares no bit with kWriteBits and passes for any SID; 0x1301BF leaves
        // 0x10116, so its SID must be exempt.
        if ((allowed->Mask & 0x7FFFFFFF & kWriteBits) != 0 && !exempt_writer(*sid))
          return TrustState::foreign_writer;
        break;
      }
      // These entries can hold their SID at another offset, so they are refused without looking at
      // mask or SID.
      case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
      case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE:
        return TrustState::foreign_writer;
      // Deny entries end up here too: they never offset an allow entry that writes.
      default:
        break;
    }
  }
  return TrustState::trusted;
}

}  // namespace qlm::platform::windows

namespace qlm::platform {

bool is_trusted_principal(std::string_view principal) {
  // Without an account SID, only the three fixed SIDs can match.
  const auto& account = windows::account_sid_text();
  return (account && platform::ascii_iequals(principal, *account)) ||
         platform::ascii_iequals(principal, windows::kSystemSid) ||
         platform::ascii_iequals(principal, windows::kAdministratorsSid) ||
         platform::ascii_iequals(principal, windows::kTrustedInstallerSid);
}

}  // namespace qlm::platform
