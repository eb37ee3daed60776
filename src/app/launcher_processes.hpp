#pragma once
// Closing the other launcher processes (on Linux those of this user) before an update.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/coded_error.hpp"
#include "platform/instance_process.hpp"

namespace qlm::app {

// Closes every other process of `executable` (same full path, same user) and waits `wait` for
// each; the number closed, or CORE_APP_UPDATE_INSTANCE_LOCKED.
[[nodiscard]] std::expected<std::uint32_t, CodedError> close_other_instances(
    const std::filesystem::path& executable, platform::ProcessId self, std::chrono::milliseconds wait);

// The same for the running launcher, with 10 s per process.
[[nodiscard]] std::expected<std::uint32_t, CodedError> close_other_launcher_instances();

}  // namespace qlm::app
