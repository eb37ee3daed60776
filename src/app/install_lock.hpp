#pragma once
// The per-install lock: a name derived from the application identifier and the launcher's own
// executable path, held as an advisory lock on a file of that name in the runtime folder.
#include <filesystem>
#include <string>
#include <string_view>

namespace qlm::app {

// "Local\" + the identifier's ASCII letters, digits and full stops + "-install-" + the SHA-256
// (lower-case hex) of the executable's final path (as the system resolves the opened file), with "/" as "\"
// and fully lower-cased.
std::string install_lock_name(std::string_view identifier, const std::filesystem::path& executable);

// The lock file's name: the lock name without its "Local\" namespace (the runtime folder is it).
std::string install_lock_file_name(std::string_view identifier, const std::filesystem::path& executable);

enum class LockOutcome { acquired, held, not_held };

// Takes the advisory lock on `lock_file`. acquired: kept until the process ends. held: someone
// else has it. not_held: the lock could not be taken for another reason (this start goes on).
LockOutcome take_install_lock(const std::filesystem::path& lock_file);

// Setup's first step: returns, or ends the process with exit code 0 when another launcher of
// this install runs.
void install_lock(std::string_view identifier);

// The hand-over channel's address of the single-instance rule (a socket beside the lock file on
// Linux, the user's named pipe on Windows); empty when the runtime folder or the executable
// cannot be resolved.
std::string instance_channel_path(std::string_view identifier);

}  // namespace qlm::app
