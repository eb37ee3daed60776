#pragma once
// The per-install hold that keeps a second launcher of the same install from running: on Linux
// an advisory lock on a file in the runtime folder; on Windows a named mutex of the session
// ("Local\" + the name) and the same file opened without sharing. Either form is held until the
// process ends.
#include <filesystem>
#include <string_view>

namespace qlm::platform {

enum class HoldOutcome { acquired, held, not_held };

// acquired: kept until the process ends. held: another process has it. not_held: it could not
// be taken for another reason (the caller goes on without it).
HoldOutcome take_install_hold(std::string_view mutex_name, const std::filesystem::path& lock_file);

}  // namespace qlm::platform
