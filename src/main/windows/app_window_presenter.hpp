#pragma once
// Windows has no web view here: each window the headless host serves opens in the system's
// browser as an application window of its own. A Chromium-based browser (Edge, Chrome, Brave, as
// the system's App Paths name them) gets `--app=` with a profile folder of the launcher's own;
// without one the address goes to the default browser. A window whose declaration names a profile
// folder (the card window) opens in that folder instead. Each window keeps its own listener and
// token; the browser is handed only the window's one-time address. The main window, when its
// browser process is the one the launcher started, is found as that process's first top-level
// window, so a second start's hand-over can bring it to the front. The main page's end in an app
// window the launcher started (no page holds its event stream for `page_grace`) is the main
// window closing.
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include "framework/headless/window_presenter.hpp"

namespace qlm::main {

std::shared_ptr<fw::headless::WindowPresenter> make_app_window_presenter(
    std::optional<std::filesystem::path> profile,
    std::chrono::milliseconds page_grace = std::chrono::seconds(4));

}  // namespace qlm::main
