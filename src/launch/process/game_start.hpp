#pragma once
// The direct start of the game's own executable: its command line and environment, the stored
// display mode, a suspended start bound to a game job, the resume, a check half a second later
// that it still runs, then the watcher. Every line goes to the session's log.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/coded_error.hpp"
#include "framework/app.hpp"
#include "launch/logs/session_logs.hpp"
#include "launch/process/game_environment.hpp"
#include "platform/child_environment.hpp"
#include "platform/child_process.hpp"
#include "platform/credentials/secret_text.hpp"

namespace qlm::launch {

inline constexpr std::chrono::milliseconds kCrashCheck{500};

struct GameStartRequest {
  fw::App* app = nullptr;  // for the watcher's event and the window restore; may be null
  std::filesystem::path game_exe;
  // The executable as the caller verified and holds it (not owned here); -1: opened by path here.
  platform::NativeFile verified_exe_fd = platform::kNoFile;
  platform::SecretText exchange_code;
  std::string account_id;
  std::string display_name;
  GameStartEnvironment environment;
  std::filesystem::path session_folder;
  LaunchSessionRecord record;
  // The launcher's environment as the game inherits it (the process's own by default).
  std::vector<std::string> inherited_environment = platform::launcher_environment();
  std::vector<platform::Mitigation> mitigations = platform::direct_start_mitigations();
  // Run once the game is bound, right before its resume; its code refuses the start.
  std::function<std::expected<void, app::CodedError>()> before_resume;
};

// The twelve game arguments, in order.
std::vector<std::string> game_arguments(std::string_view account_id, std::string_view exchange_code,
                                        std::string_view display_name);

// Success once the game runs past the crash check and is watched; else the code of the step
// that refused ("CORE_LAUNCH_EXITED_IMMEDIATELY" carries {"code": N}).
[[nodiscard]] std::expected<void, app::CodedError> start_game_process(GameStartRequest request);

}  // namespace qlm::launch
