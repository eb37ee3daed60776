#pragma once
// The main window: created from its declaration, found as the owner of native dialogs, brought
// to the front by a second start.
#include <expected>
#include <memory>
#include <string>

#include "framework/app.hpp"

namespace qlm::app {

inline constexpr std::string_view kMainLabel = "main";
inline constexpr std::string_view kDevToolsRefused =
    "a DevTools port is open: this build does not start with one";

// Refuses a remote-debugging argument (any letter case) in the declaration or in
// WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS; otherwise the framework builds the window.
[[nodiscard]] std::expected<void, std::string> create_main_window(fw::App& app);

// The window `main` when the player can see it (visible, not minimised); else none.
std::shared_ptr<fw::Window> main_window_handle(fw::App& app);

// Show, unminimise, focus; a failed request is dropped and the next one still sent.
void bring_main_window_to_front(fw::Window& window);

}  // namespace qlm::app
