/*
 * Shows a confirmation through the system's task dialog and measures how long it was in front
 * before the confirm button was pressed. The clock lives on the stack of show_task_dialog; the
 * dialog's callback feeds it while the call blocks, and it is read once the dialog has closed.
 */
#include "framework/windows/task_dialog.hpp"

#include <commctrl.h>

#include "framework/foreground_clock.hpp"
#include "platform/windows/wide_text.hpp"

namespace qlm::fw::windows {
namespace {

using platform::windows::error_text;
using platform::windows::to_wide;

// The layout the system reads; a header that packed it otherwise would show no dialog.
static_assert(sizeof(TASKDIALOGCONFIG) == 160);

using TaskDialogIndirectFn = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

// Only version 6 of the common controls has task dialogs: the program's manifest asks for it,
// so the loaded module is that one. Never loaded from anywhere but the system folder.
TaskDialogIndirectFn find_task_dialog() {
  HMODULE module = GetModuleHandleW(L"comctl32.dll");
  if (!module) module = LoadLibraryExW(L"comctl32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!module) return nullptr;
  return reinterpret_cast<TaskDialogIndirectFn>(
      reinterpret_cast<void*>(GetProcAddress(module, "TaskDialogIndirect")));
}

// Created and timer notifications feed the clock, and a confirm click marks the press. Focus is
// sampled anew at each notification because the user can switch windows while the dialog is open.
HRESULT CALLBACK on_notification(HWND dialog, UINT notification, WPARAM wparam, LPARAM, LONG_PTR data) {
  auto* clock = reinterpret_cast<ForegroundClock*>(data);
  const bool in_front = GetForegroundWindow() == dialog;
  switch (notification) {
    case TDN_CREATED:
    case TDN_TIMER:
      clock->tick(in_front);
      break;
    case TDN_BUTTON_CLICKED:
      if (static_cast<int>(wparam) == kConfirmButtonId) clock->press(in_front);
      break;
    default:
      break;
  }
  return S_OK;  // any button closes the dialog
}

}  // namespace

[[nodiscard]] std::expected<TaskDialogResult, std::string> show_task_dialog(HWND owner,
                                                                            const TaskDialogTexts& texts) {
  const auto task_dialog = find_task_dialog();
  // The error text is built before any other system call can replace the last error.
  if (!task_dialog) return std::unexpected("the task dialog is not available: " + error_text(GetLastError()));
  // The config and the button array keep bare pointers into these strings, so they must stay alive
  // and unchanged until the dialog returns.
  const std::wstring title = to_wide(texts.window_title);
  const std::wstring instruction = to_wide(texts.instruction);
  const std::wstring content = to_wide(texts.content);
  const std::wstring confirm = to_wide(texts.confirm);
  const std::wstring cancel = to_wide(texts.cancel);
  TASKDIALOG_BUTTON buttons[2] = {{kConfirmButtonId, confirm.c_str()}, {IDCANCEL, cancel.c_str()}};
  const bool with_confirm = !texts.confirm.empty();

  ForegroundClock clock;
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = owner;
  // Cancellation lets Escape and the close box end the dialog as IDCANCEL. Without the callback
  // timer no TDN_TIMER would arrive, and the clock would tick only at creation.
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_CALLBACK_TIMER;
  if (owner) config.dwFlags |= TDF_POSITION_RELATIVE_TO_WINDOW;
  config.pszWindowTitle = title.c_str();
  config.pszMainIcon = TD_WARNING_ICON;
  config.pszMainInstruction = instruction.c_str();
  config.pszContent = content.c_str();
  config.cButtons = with_confirm ? 2 : 1;
  // Without a confirm text, the array is entered at its second element, leaving just the cancel
  // button.
  config.pButtons = with_confirm ? buttons : buttons + 1;
  // Enter pressed by reflex cancels instead of confirming.
  config.nDefaultButton = IDCANCEL;
  config.pfCallback = &on_notification;
  config.lpCallbackData = reinterpret_cast<LONG_PTR>(&clock);

  int pressed = 0;
  if (const HRESULT shown = task_dialog(&config, &pressed, nullptr, nullptr); FAILED(shown))
    return std::unexpected("the task dialog failed: " + error_text(static_cast<unsigned long>(shown)));
  TaskDialogResult result;
  result.confirmed = with_confirm && pressed == kConfirmButtonId;
  if (result.confirmed && clock.pressed_at())
    result.foreground_time = std::chrono::duration_cast<std::chrono::milliseconds>(*clock.pressed_at());
  return result;
}

}  // namespace qlm::fw::windows
