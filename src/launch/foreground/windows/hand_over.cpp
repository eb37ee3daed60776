#include <windows.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "app/log_writer.hpp"
#include "app/main_window.hpp"
#include "launch/foreground/foreground.hpp"
#include "platform/named_thread.hpp"

namespace qlm::launch {
namespace {

constexpr int kMinWidth = 320;
constexpr int kMinHeight = 200;
constexpr wchar_t kGameWindowClass[] = L"UnrealWindow";

// The hook runs on the hand-over thread itself (an out-of-context hook is delivered through that
// thread's queue), so its values are the thread's own.
thread_local std::shared_ptr<fw::AppLink> hand_over_app;
thread_local bool hand_over_done = false;

void prepare_window_hand_over(std::shared_ptr<fw::AppLink> link) {
  hand_over_app = std::move(link);
  hand_over_done = false;
}

// The game's main window: its own top-level, visible, unowned, activatable window of the
// engine's class and at least a main window's size (a splash or a tool window is not it).
bool is_game_main_window(HWND window) {
  RECT rect{};
  if (!GetWindowRect(window, &rect)) rect = RECT{};
  wchar_t class_name[65] = {};
  GetClassNameW(window, class_name, 65);
  const LONG_PTR ex_style = GetWindowLongPtrW(window, GWL_EXSTYLE);
  return GetAncestor(window, GA_ROOT) == window && IsWindowVisible(window) &&
         GetWindow(window, GW_OWNER) == nullptr && (ex_style & (WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE)) == 0 &&
         rect.right - rect.left >= kMinWidth && rect.bottom - rect.top >= kMinHeight &&
         std::wstring_view(class_name) == kGameWindowClass;
}

void CALLBACK game_window_shown_hook(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD,
                                     DWORD) {
  if (!window || event != EVENT_OBJECT_SHOW || object != OBJID_WINDOW || child != CHILDID_SELF) return;
  if (!is_game_main_window(window)) return;
  if (std::exchange(hand_over_done, true)) return;  // only the first main window is handled
  if (!hand_over_app) return;
  if (!SetForegroundWindow(window)) {
    app::log_exit_event(
        "game window shown: foreground not granted (another app is in front); launcher left as it is");
    return;
  }
  // A window request waits on the main thread only while its event loop runs.
  const bool minimised = hand_over_app->read([](fw::App& app) {
    auto main = app.window(app::kMainLabel);
    return main && main->minimize().has_value();
  });
  launcher_minimised_for_game().store(minimised);
  app::log_exit_event(std::string("game window shown: foreground=true launcherMinimized=") +
                      (minimised ? "true" : "false"));
}

void pump_until_game_exits(HANDLE game) {
  for (;;) {
    const DWORD woke = MsgWaitForMultipleObjects(1, &game, FALSE, INFINITE, QS_ALLINPUT);
    if (woke == WAIT_OBJECT_0 + 1) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) return;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      if (hand_over_done) return;
      continue;
    }
    if (woke == WAIT_FAILED) {
      app::log_exit_event("game window hand-over stopped: the wait failed (error " +
                          std::to_string(GetLastError()) + ")");
    }
    return;  // the game's process ended
  }
}

void foreground_hand_over_thread(std::shared_ptr<fw::AppLink> link, HANDLE game, std::uint32_t pid,
                                 std::shared_ptr<std::promise<void>> hooked) {
  prepare_window_hand_over(std::move(link));
  HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_SHOW, EVENT_OBJECT_SHOW, nullptr, &game_window_shown_hook,
                                       pid, 0, WINEVENT_OUTOFCONTEXT);
  hooked->set_value();
  if (hook) {
    pump_until_game_exits(game);
    UnhookWinEvent(hook);
  } else {
    app::log_exit_event("game window hand-over unavailable: the window hook could not be set");
  }
  hand_over_app.reset();
  CloseHandle(game);
}

}  // namespace

void hand_over_foreground(fw::App* app, platform::NativeFile game_process, std::uint32_t pid) {
  launcher_minimised_for_game().store(false);
  AllowSetForegroundWindow(pid);
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(game_process), GetCurrentProcess(),
                       &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    app::log_exit_event("game window hand-over unavailable: the process handle could not be duplicated");
    return;
  }
  // The thread may outlive the application: it reaches it only through the application's link.
  // The game is resumed once this returns, so the hook must be in place first: a window shown
  // before it is never seen.
  auto hooked = std::make_shared<std::promise<void>>();
  auto ready = hooked->get_future();
  const bool started = platform::spawn_named_thread(
      "game-hand-over",
      [link = app ? app->link() : nullptr, copy, pid, hooked = std::move(hooked)]() mutable {
        foreground_hand_over_thread(std::move(link), copy, pid, std::move(hooked));
      });
  if (!started) {
    CloseHandle(copy);
    app::log_exit_event("game window hand-over unavailable: its thread could not be started");
    return;
  }
  if (ready.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
    app::log_exit_event("game window hand-over: the window hook was not in place within 10 s");
}

}  // namespace qlm::launch
