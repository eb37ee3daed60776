#pragma once
// The native prompts: confirmations with the foreground-time rule, the first-run notice, the
// exit confirmation and the folder pickers, each taking the one prompt slot. Called from worker
// threads, never the main thread.
#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "app/coded_error.hpp"
#include "app/dialog_texts.hpp"
#include "app/prompt_slot.hpp"
#include "framework/app.hpp"

namespace qlm::app {

inline constexpr std::string_view kPickerFailed = "CORE_INSTALL_PICKER_FAILED";
inline constexpr std::chrono::milliseconds kConfirmForeground{1500};

struct TaskDialogAnswer {
  bool confirmed = false;
  std::chrono::milliseconds foreground_time{0};
};

// The one dialog all confirmations use, through the backend's prompt; `owner` empty: no owner.
// An empty confirm text gives a dialog with only the cancel button.
std::optional<TaskDialogAnswer> show_task_dialog(fw::App& app, const std::string& owner,
                                                 const DialogTexts& texts);

using PromptResult = std::expected<bool, CodedError>;
[[nodiscard]] PromptResult show_confirm_prompt(fw::App& app, const DialogTexts& texts,
                                               PromptSlot::Guard guard);
[[nodiscard]] PromptResult show_prompt_if_free(fw::App& app, const DialogTexts& texts,
                                               PromptSlot& slot = native_prompt_slot());
[[nodiscard]] PromptResult show_prompt_waiting(fw::App& app, const DialogTexts& texts,
                                               PromptSlot& slot = native_prompt_slot());
[[nodiscard]] std::expected<void, CodedError> ask_first_run_folder(fw::App& app, const DialogTexts& texts,
                                                                   PromptSlot& slot = native_prompt_slot());
[[nodiscard]] PromptResult ask_exit_confirmation(fw::App& app, PromptSlot& slot = native_prompt_slot());

// A picked entry as the picker returns it: a path, or a URL.
using PickedEntry = std::optional<std::string>;
[[nodiscard]] std::expected<std::optional<std::string>, CodedError> pick_folder_with_prompt(
    fw::App& app, std::string_view title_key, PromptSlot::Guard guard);
// The folder picker with the title of `title_key` (no owner or filter), when the slot is free at
// once (else CORE_REALM_PROMPT_BUSY); none when the player cancels. `current` is the folder the
// choice is about now, if any: the prompt starts in it, or in its nearest folder that exists.
[[nodiscard]] std::expected<PickedEntry, CodedError> open_folder_dialog(
    fw::App& app, std::string_view title_key, PromptSlot& slot = native_prompt_slot(),
    const std::filesystem::path& current = {});
// The folder itself when it exists, else its nearest parent that does; empty when none does.
std::filesystem::path nearest_existing_folder(const std::filesystem::path& folder);
[[nodiscard]] std::expected<PickedEntry, CodedError> choose_install_folder_blocking(
    fw::App& app, PromptSlot& slot = native_prompt_slot());

// A picked entry as a local path: file URLs with no host or localhost become local paths, other
// hosts network paths; any other URL is refused (none).
std::optional<std::string> picked_entry_to_path(const std::string& entry);

}  // namespace qlm::app
