// Windows: the launcher's prompts as the system's task dialog and folder picker. Each case shows
// a real dialog on this thread while a helper thread finds its window and presses its buttons as
// a player would.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/windows/native_prompter.hpp"
#include "framework/windows/task_dialog.hpp"
#include "platform/windows/wide_text.hpp"
#include "support/temp_folder.hpp"

namespace qlm::fw::windows {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Read without a message to the window: GetWindowTextW asks the window's own thread, which
// waits while that thread is busy building the dialog, and a window of a thread that has gone
// quiet would hold the search for ever.
std::wstring window_text(HWND window) {
  wchar_t text[256] = {};
  InternalGetWindowText(window, text, 256);
  return text;
}

// The visible top-level window of this process with that title.
HWND wait_for_window(const std::wstring& title, std::chrono::milliseconds limit = 20s) {
  struct Search {
    const std::wstring* title;
    HWND found = nullptr;
  };
  for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
    Search search{&title};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
          auto* s = reinterpret_cast<Search*>(data);
          DWORD pid = 0;
          GetWindowThreadProcessId(window, &pid);
          if (pid != GetCurrentProcessId() || !IsWindowVisible(window) || window_text(window) != *s->title)
            return TRUE;
          s->found = window;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.found) return search.found;
    std::this_thread::sleep_for(20ms);
  }
  return nullptr;
}

std::vector<HWND> children_of_class(HWND parent, const wchar_t* class_name) {
  struct Search {
    const wchar_t* class_name;
    std::vector<HWND> found;
  } search{class_name, {}};
  EnumChildWindows(
      parent,
      [](HWND child, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        wchar_t name[64] = {};
        GetClassNameW(child, name, 64);
        if (_wcsicmp(name, s->class_name) == 0 && IsWindowVisible(child)) s->found.push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The top-level windows of a thread, as "class 'title' (visible|hidden)" lines.
std::string windows_of_thread(DWORD thread) {
  std::string out;
  EnumThreadWindows(
      thread,
      [](HWND window, LPARAM data) -> BOOL {
        auto* text = reinterpret_cast<std::string*>(data);
        wchar_t name[64] = {};
        GetClassNameW(window, name, 64);
        *text += platform::windows::to_utf8(name) + " '" + platform::windows::to_utf8(window_text(window)) +
                 "' " + (IsWindowVisible(window) ? "visible" : "hidden") + "\n";
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&out));
  return out.empty() ? "none\n" : out;
}

// Runs `player` on a helper thread against the dialog titled `title` while `show` runs here.
// A dialog that does not end soon after the player's answer (or that never appeared) is
// described and closed, so the case fails naming what was there instead of holding its program
// until the watchdog ends it.
template <class Show>
auto with_player(const std::wstring& title, std::function<void(HWND)> player, Show show) {
  // Wine loads its display driver once per process, on the first thread that needs a window, and
  // takes the loader lock for it; the library the dialog loads registers its window classes while
  // holding that lock. The player's thread, looking for windows first, then waits for the lock
  // while this thread, inside the library's start, waits for the driver. So this thread needs a
  // window first.
  DestroyWindow(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr));
  const DWORD shower = GetCurrentThreadId();
  std::atomic<bool> found{false};
  std::atomic<bool> ended{false};
  std::string stuck;
  std::thread helper([&] {
    if (HWND dialog = wait_for_window(title)) {
      found = true;
      player(dialog);
    }
    for (auto until = std::chrono::steady_clock::now() + 20s;
         !ended && std::chrono::steady_clock::now() < until;) {
      std::this_thread::sleep_for(20ms);
    }
    if (ended) return;
    stuck = windows_of_thread(shower);
    EnumThreadWindows(
        shower,
        [](HWND window, LPARAM) -> BOOL {
          PostMessageW(window, TDM_CLICK_BUTTON, IDCANCEL, 0);
          PostMessageW(window, WM_CLOSE, 0, 0);
          return TRUE;
        },
        0);
  });
  auto result = show();
  ended = true;
  helper.join();
  EXPECT_TRUE(found) << "no dialog window appeared; the showing thread's windows:\n" << stuck;
  EXPECT_TRUE(stuck.empty()) << "the dialog did not end after the player's answer; its thread's windows:\n"
                             << stuck;
  return result;
}

TaskDialogTexts texts_titled(const std::string& title) {
  return {title, "Use this folder?", "The launcher found a game folder.", "Use it", "Not now"};
}

// Brings the dialog in front, as a player's click on it would.
void to_front(HWND dialog) {
  SetForegroundWindow(dialog);
  SetActiveWindow(dialog);
}

TEST(WindowsTaskDialog, AConfirmAfterTheForegroundTimeCountsItsTimeInFront) {
  const auto result = with_player(
      L"QLM confirm late",
      [](HWND dialog) {
        to_front(dialog);
        std::this_thread::sleep_for(2200ms);
        PostMessageW(dialog, TDM_CLICK_BUTTON, kConfirmButtonId, 0);
      },
      [] { return show_task_dialog(nullptr, texts_titled("QLM confirm late")); });
  ASSERT_TRUE(result) << result.error();
  EXPECT_TRUE(result->confirmed);
  EXPECT_GE(result->foreground_time, 1500ms);
  EXPECT_LE(result->foreground_time, 2700ms);
}

TEST(WindowsTaskDialog, AConfirmTooEarlyAnswersTheShortTimeItWasInFront) {
  PromptRequest request;
  request.window_title = "QLM confirm early";
  request.title = "Trust this host?";
  request.body = "Its key is new.";
  request.buttons = {{"confirm", "Trust"}, {"cancel", "Cancel"}};
  const auto answer = with_player(
      L"QLM confirm early",
      [](HWND dialog) {
        to_front(dialog);
        std::this_thread::sleep_for(300ms);
        PostMessageW(dialog, TDM_CLICK_BUTTON, kConfirmButtonId, 0);
      },
      [&] { return show_native_prompt(request); });
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->button, "confirm");
  ASSERT_TRUE(answer->foreground_time);
  EXPECT_LT(*answer->foreground_time, 1500ms);
}

TEST(WindowsTaskDialog, TimeBehindAnotherWindowDoesNotCount) {
  const auto result = with_player(
      L"QLM behind",
      [](HWND dialog) {
        to_front(dialog);
        std::this_thread::sleep_for(600ms);
        // Another window of the desktop comes in front for two seconds.
        HWND other = CreateWindowExW(0, L"STATIC", L"QLM in front", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                     400, 300, nullptr, nullptr, nullptr, nullptr);
        SetForegroundWindow(other);
        for (auto until = std::chrono::steady_clock::now() + 2s; std::chrono::steady_clock::now() < until;) {
          MSG msg;
          while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
          std::this_thread::sleep_for(20ms);
        }
        const bool other_was_in_front = GetForegroundWindow() == other;
        PostMessageW(dialog, TDM_CLICK_BUTTON, kConfirmButtonId, 0);
        DestroyWindow(other);
        EXPECT_TRUE(other_was_in_front);
      },
      [] { return show_task_dialog(nullptr, texts_titled("QLM behind")); });
  ASSERT_TRUE(result) << result.error();
  EXPECT_TRUE(result->confirmed);
  EXPECT_LT(result->foreground_time, 1500ms);
}

TEST(WindowsTaskDialog, EscapeAndTheCloseBoxAnswerCancelAndTheCancelButtonIsTheDefault) {
  struct Way {
    const char* name;
    std::function<void(HWND)> close;
  };
  const std::vector<Way> ways = {
      {"Escape",
       [](HWND dialog) {
         to_front(dialog);
         // Escape where the keyboard is: the dialog's focused control.
         GUITHREADINFO info{};
         info.cbSize = sizeof info;
         HWND target = dialog;
         if (GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info) && info.hwndFocus)
           target = info.hwndFocus;
         PostMessageW(target, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
         PostMessageW(target, WM_KEYUP, VK_ESCAPE, 0xC0010001);
       }},
      {"close box", [](HWND dialog) { PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }},
      {"Enter on the default button",
       [](HWND dialog) {
         to_front(dialog);
         std::this_thread::sleep_for(1800ms);
         PostMessageW(
             dialog, WM_COMMAND,
             MAKEWPARAM(static_cast<UINT>(SendMessageW(dialog, DM_GETDEFID, 0, 0) & 0xFFFF), BN_CLICKED), 0);
       }},
  };
  for (const auto& way : ways) {
    const std::string title = std::string("QLM cancel ") + way.name;
    const auto result = with_player(std::wstring(title.begin(), title.end()), way.close,
                                    [&] { return show_task_dialog(nullptr, texts_titled(title)); });
    ASSERT_TRUE(result) << way.name << ": " << result.error();
    EXPECT_FALSE(result->confirmed) << way.name;
    EXPECT_EQ(result->foreground_time, 0ms) << way.name;
  }
}

TEST(WindowsTaskDialog, ANoticeWithoutAConfirmTextHasOnlyTheCancelButton) {
  std::vector<std::wstring> labels;
  const auto result = with_player(
      L"QLM notice",
      [&](HWND dialog) {
        for (HWND button : children_of_class(dialog, L"Button")) labels.push_back(window_text(button));
        PostMessageW(dialog, TDM_CLICK_BUTTON, IDCANCEL, 0);
      },
      [] {
        return show_task_dialog(nullptr, {"QLM notice", "Choose a folder", "Where the game goes.", "", "OK"});
      });
  ASSERT_TRUE(result) << result.error();
  EXPECT_FALSE(result->confirmed);
  EXPECT_EQ(labels, std::vector<std::wstring>{L"OK"});
}

// The picker's file-name box takes the folder's path; its OK button picks it.
void pick_in(HWND picker, const fs::path& folder) {
  std::this_thread::sleep_for(300ms);  // the picker fills its views after it shows
  const auto edits = children_of_class(picker, L"Edit");
  ASSERT_FALSE(edits.empty());
  SendMessageW(edits.front(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.native().c_str()));
  PostMessageW(picker, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(picker, IDOK)));
}

TEST(WindowsFolderPicker, APickedFolderIsAnsweredAsItsPathAndACancelAsNone) {
  test::TempFolder dir;
  const fs::path folder = dir.path() / "Games";
  fs::create_directories(folder);

  PromptRequest request;
  request.kind = PromptRequest::Kind::folder;
  request.title = "QLM choose a folder";
  const auto picked = with_player(
      L"QLM choose a folder", [&](HWND picker) { pick_in(picker, folder); },
      [&] { return show_native_prompt(request); });
  ASSERT_TRUE(picked) << picked.error();
  ASSERT_TRUE(picked->folder);
  EXPECT_TRUE(fs::equivalent(fs::path(*picked->folder), folder)) << *picked->folder;

  const auto cancelled = with_player(
      L"QLM cancel the picker",
      [](HWND picker) {
        std::this_thread::sleep_for(300ms);
        PostMessageW(picker, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      },
      [] { return pick_folder(nullptr, "QLM cancel the picker"); });
  ASSERT_TRUE(cancelled) << cancelled.error();
  EXPECT_FALSE(*cancelled);
}

}  // namespace
}  // namespace qlm::fw::windows
