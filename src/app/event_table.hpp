#pragma once
// The names of the events the core sends to the interface, which emitters on every floor use.
// Each is declared with its window and its payload's shape in `commands/event_declarations.hpp`,
// from which the interface's event file is generated.
#include <string_view>

namespace qlm::app {

inline constexpr std::string_view kFirstRunEvent = "first-run";
inline constexpr std::string_view kGameRunChangedEvent = "game-run-changed";
inline constexpr std::string_view kGameUpdateChangedEvent = "game-update-changed";
inline constexpr std::string_view kInstallProgressEvent = "game-install-progress";
inline constexpr std::string_view kGameExitedEvent = "game-exited";
inline constexpr std::string_view kCaptchaWaitEvent = "qlmid-captcha";
inline constexpr std::string_view kRealmNoticeEvent = "realm-notice";

}  // namespace qlm::app
