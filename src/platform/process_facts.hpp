#pragma once
// Facts about the running process.
#include <cstdint>
#include <filesystem>
#include <optional>

namespace qlm::platform {

std::uint32_t current_process_id();
// Whether the process runs with rights raised above its user's (Linux: its effective user or
// group differs from the real one; Windows: an elevated token). Being root is not elevation.
bool process_elevated();
// The running executable's own path, when the system can tell it.
std::optional<std::filesystem::path> current_executable_path();

}  // namespace qlm::platform
