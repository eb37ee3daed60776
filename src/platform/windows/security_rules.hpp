#pragma once
// The Windows security rules the folder trust check, its diagnosis, the folder fix and the file
// engine share: who counts as trusted, which access bits write, and the access-list rule on an
// object's owner and DACL.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/folder_trust.hpp"

namespace qlm::platform::windows {

inline constexpr DWORD kWriteBits = 0x500D0156;
inline constexpr std::string_view kOwnerRights = "S-1-3-4";
inline constexpr std::string_view kCreatorOwner = "S-1-3-0";
inline constexpr std::string_view kEveryoneSid = "S-1-1-0";
inline constexpr std::string_view kSystemSid = "S-1-5-18";
inline constexpr std::string_view kAdministratorsSid = "S-1-5-32-544";
inline constexpr std::string_view kTrustedInstallerSid =
    "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

// The account's SID text (read once from the process token), none when it cannot be read.
const std::optional<std::string>& account_sid_text();
std::optional<std::string> sid_text(PSID sid);
// A trusted principal, or OWNER RIGHTS / CREATOR OWNER (exact text), whose write entries count
// as the owner's own.
bool exempt_writer(std::string_view sid);

// The access-list rule (`acl_has_foreign_writer`): failure, untrusted_owner, foreign_writer,
// empty_list or trusted.
TrustState acl_trust_state(PSID owner, PACL dacl);

}  // namespace qlm::platform::windows
