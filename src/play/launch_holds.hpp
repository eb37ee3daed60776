#pragma once
// The reasons that hold a launch back right before the starter program starts: the launcher
// closing, its own update installing, the base install writing the game folder.
#include <optional>
#include <string>

#include "app/coded_error.hpp"

namespace qlm::play {

inline constexpr std::string_view kLauncherClosing = "CORE_LAUNCH_LAUNCHER_CLOSING";
inline constexpr std::string_view kUpdateInstalling = "CORE_LAUNCH_UPDATE_INSTALLING";
inline constexpr std::string_view kInstallWaitPlay = "CORE_GAME_INSTALL_WAIT_PLAY";

// The first reason that holds, in the order above, or none.
std::optional<app::CodedError> launch_hold_reason();

}  // namespace qlm::play
