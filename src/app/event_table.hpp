#pragma once
// Every event the core sends to the interface, declared once: its name, the window it goes to
// and what its payload holds. Emitters use these names; the interface's event file is generated
// from this table (`export_event_table`), and a test proves the checked-in file matches it.
#include <span>
#include <string_view>

#include "framework/json.hpp"
#include "framework/window.hpp"

namespace qlm::app {

inline constexpr std::string_view kFirstRunEvent = "first-run";
inline constexpr std::string_view kGameRunChangedEvent = "game-run-changed";
inline constexpr std::string_view kGameUpdateChangedEvent = "game-update-changed";
inline constexpr std::string_view kInstallProgressEvent = "game-install-progress";
inline constexpr std::string_view kGameExitedEvent = "game-exited";
inline constexpr std::string_view kCaptchaWaitEvent = "qlmid-captcha";
inline constexpr std::string_view kRealmNoticeEvent = "realm-notice";

struct EventDecl {
  std::string_view name;
  std::string_view window;   // the window it goes to; empty: every window
  std::string_view payload;  // what the payload holds, as the interface reads it
};

inline constexpr EventDecl kEventTable[] = {
    {kFirstRunEvent, "", "the game's id (text)"},
    {kGameRunChangedEvent, "main", "null"},
    {kGameUpdateChangedEvent, "", "null"},
    {kInstallProgressEvent, "main", "the install's progress record"},
    {kGameExitedEvent, "main", "the game's exit code (number)"},
    {kCaptchaWaitEvent, "main", "{waiting: boolean, everyRequest: boolean}"},
    // The interface listens for it; nothing in the core sends it yet (its sender is open).
    {kRealmNoticeEvent, "main", "{reason: text, message: text}"},
    {fw::kWindowResizedEvent, "main", "{width: number, height: number}"},
};

// The table as JSON rows (name, window or null, payload), for the interface's event file.
fw::Json export_event_table(std::span<const EventDecl> table = kEventTable);

}  // namespace qlm::app
