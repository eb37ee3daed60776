#pragma once
// The two steps of a launch that touch the starter program: the pin (the checked path opened
// once, proved to be one of the accepted builds, and kept open so the very file that was hashed
// is the one started) and the start (suspended, with its output captured when asked, bound to a
// game job, then resumed).
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "launch/adapters/adapter_records.hpp"
#include "platform/child_process.hpp"
#include "platform/credentials/secret_text.hpp"
#include "platform/exe_pin.hpp"
#include "platform/unique_fd.hpp"

namespace qlm::play {

inline constexpr std::string_view kStartFailed = "CORE_LAUNCH_START_FAILED";
inline constexpr std::string_view kResumeFailed = "CORE_LAUNCH_RESUME_FAILED";

// The canonical form of the program path (links resolved): absolute, not "//"-rooted, its
// extension "exe" in any case. None otherwise.
std::optional<std::filesystem::path> check_starter_exe_path(const std::filesystem::path& path);

struct PinnedStarter {
  std::filesystem::path path;  // the checked path
  platform::PinnedExe file;
};

// Path checked, file pinned, its size and digest read through the pin and matched with the pins.
[[nodiscard]] std::expected<PinnedStarter, launch::AdapterError> pin_starter(
    const std::filesystem::path& program, const std::vector<launch::StarterPin>& pins);

struct AdapterChild {
  platform::ChildProcess process;
  std::uint32_t pid = 0;
  platform::UniqueFd output;  // the read end of its standard output, with capture only
};

struct SpawnHooks {
  std::function<std::optional<app::CodedError>()> hold_reason;
  std::function<std::expected<void, app::CodedError>(const platform::ChildProcess*)> bind_job;
  bool capture_output = false;
};

// Starts the pinned program (consumed) with the command line (wiped here). A created process is
// never left stopped: it runs, or is ended with the bind or resume exit code.
[[nodiscard]] std::expected<AdapterChild, launch::AdapterError> spawn_adapter_process(
    PinnedStarter starter, platform::SecretText command_line, const SpawnHooks& hooks);

// Waits without limit; the exit code (0 when it cannot be read). Releases the output reader.
std::uint32_t wait_child_exit(AdapterChild& child);

}  // namespace qlm::play
