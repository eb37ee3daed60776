#pragma once
// The one task dialog every confirmation uses, and the system's folder picker. Both run their
// modal loop on the calling thread and block until the player closes them.
#include <windows.h>

#include <chrono>
#include <expected>
#include <optional>
#include <string>

namespace qlm::fw::windows {

inline constexpr int kConfirmButtonId = 1001;

struct TaskDialogTexts {
  std::string window_title;
  std::string instruction;
  std::string content;
  std::string confirm;  // empty: the dialog has only the cancel button
  std::string cancel;
};

struct TaskDialogResult {
  bool confirmed = false;
  // The time the dialog had been in front when the confirm button was pressed; zero otherwise.
  std::chrono::milliseconds foreground_time{0};
};

// Failure (a text for the log): the dialog could not be shown at all.
[[nodiscard]] std::expected<TaskDialogResult, std::string> show_task_dialog(HWND owner,
                                                                            const TaskDialogTexts& texts);

// The chosen folder's path, none when the player cancels; failure when no picker could be shown.
[[nodiscard]] std::expected<std::optional<std::string>, std::string> pick_folder(HWND owner,
                                                                                 const std::string& title);

}  // namespace qlm::fw::windows
