/*
 * Turns a prompt request into one of two blocking system dialogs and maps the outcome back to an
 * answer; a cancelled dialog is an answer without a choice, not an error.
 */
#include "framework/windows/native_prompter.hpp"

#include "framework/windows/task_dialog.hpp"

namespace qlm::fw::windows {

[[nodiscard]] std::expected<PromptAnswer, std::string> show_native_prompt(const PromptRequest& request) {
  PromptAnswer answer;
  if (request.kind == PromptRequest::Kind::folder) {
    auto picked = pick_folder(nullptr, request.title);
    if (!picked) return std::unexpected(picked.error());
    answer.folder = std::move(*picked);
    return answer;
  }
  // The request's buttons are a confirming one (any id but "cancel"), then the cancelling one.
  TaskDialogTexts texts{request.window_title, request.title, request.body, "", ""};
  // Empty also means no confirming button found yet, so the first one wins and later ones are
  // dropped. With none, the dialog shows only cancel.
  std::string confirm_id;
  for (const auto& button : request.buttons) {
    if (button.id == "cancel") {
      texts.cancel = button.label;
    } else if (confirm_id.empty()) {
      confirm_id = button.id;
      texts.confirm = button.label;
    }
  }
  auto shown = show_task_dialog(nullptr, texts);
  if (!shown) return std::unexpected(shown.error());
  if (shown->confirmed) {
    answer.button = confirm_id;
    answer.foreground_time = shown->foreground_time;
  }
  return answer;
}

}  // namespace qlm::fw::windows
