#pragma once
// The user the process runs as, by its SID, and whether a token or an object belongs to it.
#include <windows.h>
#include <accctrl.h>

#include <optional>
#include <string>
#include <vector>

namespace qlm::platform::windows {

// The SID of a token's user, copied out; none when the token cannot be read.
std::optional<std::vector<unsigned char>> token_user_sid(HANDLE token);
// Whether a token is elevated; none when that cannot be read (each caller chooses how to fail).
std::optional<bool> token_elevated(HANDLE token);
// The same for this process's own token.
std::optional<bool> current_process_elevated();
// The process's own user SID (read once).
const std::vector<unsigned char>* current_user_sid();
// The same as SDDL text ("S-1-5-21-…"); empty when unreadable.
std::wstring current_user_sid_text();
// Whether the object's owner is the process's own user, or the owner this process gives what it
// creates (the Administrators group for an elevated process).
bool owned_by_current_user(HANDLE object, SE_OBJECT_TYPE type = SE_KERNEL_OBJECT);

}  // namespace qlm::platform::windows
