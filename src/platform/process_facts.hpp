#pragma once
// Facts about the running process.
#include <cstdint>
#include <filesystem>
#include <optional>

namespace qlm::platform {

std::uint32_t current_process_id();
// The running executable's own path, when the system can tell it.
std::optional<std::filesystem::path> current_executable_path();

}  // namespace qlm::platform
