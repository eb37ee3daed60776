/*
 * Puts confirmations, notices and folder pickers to the player through the backend's prompt, one
 * at a time. Each entry point takes a slot guard or is handed one, builds its request, and gives
 * the slot back when the prompt returns. Confirmations meet in confirm_with, which applies the
 * foreground-time rule. An early return drops the guard, which also frees the slot and starts its
 * cooling second.
 */
#include "app/native_prompts.hpp"

#include "app/main_window.hpp"
#include "app/ui_locale.hpp"
#include "platform/folder_path.hpp"
#include "platform/url.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::app {
namespace {

constexpr std::string_view kProductTitle = "QUILLMOR";

CodedError busy() { return CodedError{kPromptBusy}; }

// The owner of a prompt: the main window while the player can see it.
std::optional<std::string> prompt_owner(fw::App& app) {
  if (!main_window_handle(app)) return std::nullopt;
  return std::string(kMainLabel);
}

// Owns the guard for the whole dialog. A busy error means the question was never shown, while
// false means it was shown and not validly confirmed.
[[nodiscard]] PromptResult confirm_with(fw::App& app, const DialogTexts& texts, PromptSlot::Guard guard) {
  auto owner = prompt_owner(app);
  if (!owner) return std::unexpected(busy());  // the guard gives the slot back as it goes
  auto answer = show_task_dialog(app, *owner, texts);
  // Given back as soon as the dialog closes, so the cooling second counts from that moment.
  guard.release();
  // A confirm counts only from 1500 ms in the foreground: 1499 ms gives false, 1500 ms gives true.
  return answer && answer->confirmed && answer->foreground_time >= kConfirmForeground;
}

// Decodes byte by byte, so "a%20b" becomes "a b". A "%" without two hex digits after it, as in
// "50%" or "%zz", is kept as it stands.
std::string percent_decode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2])));
      // Skips the two digits; the loop's own step passes the "%".
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

}  // namespace

std::optional<TaskDialogAnswer> show_task_dialog(fw::App& app, const std::string& owner,
                                                 const DialogTexts& texts) {
  fw::PromptRequest request;
  request.kind = fw::PromptRequest::Kind::message;
  request.title = texts.title.empty() ? std::string(kProductTitle) : texts.title;
  request.window_title = std::string(kProductTitle);
  request.body = texts.body;
  if (!texts.confirm.empty()) request.buttons.push_back({"confirm", texts.confirm});
  request.buttons.push_back({"cancel", texts.cancel});
  request.owner_label = owner;
  const auto answer = app.backend().prompt(request);
  TaskDialogAnswer out;
  // The button id decides, not its label, and a dialog without a confirm button can never count as
  // confirmed.
  out.confirmed = !texts.confirm.empty() && answer.button == "confirm";
  // A missing time counts as zero, which confirm_with then refuses.
  if (out.confirmed) out.foreground_time = answer.foreground_time.value_or(std::chrono::milliseconds(0));
  return out;
}

[[nodiscard]] PromptResult show_confirm_prompt(fw::App& app, const DialogTexts& texts,
                                               PromptSlot::Guard guard) {
  return confirm_with(app, texts, std::move(guard));
}

[[nodiscard]] PromptResult show_prompt_if_free(fw::App& app, const DialogTexts& texts, PromptSlot& slot) {
  auto guard = slot.try_acquire();
  if (!guard) return std::unexpected(busy());
  return confirm_with(app, texts, std::move(*guard));
}

// Blocks while the slot is busy or cooling, and looks for the owner only once the slot is held, so
// the window's state is current when the dialog opens.
[[nodiscard]] PromptResult show_prompt_waiting(fw::App& app, const DialogTexts& texts, PromptSlot& slot) {
  auto guard = slot.wait();
  if (!guard) return std::unexpected(guard.error());
  return confirm_with(app, texts, std::move(*guard));
}

// Success means the notice was put up; the answer is not looked at. The guard lives to the end of
// the function, so the slot is held while the notice is open.
[[nodiscard]] std::expected<void, CodedError> ask_first_run_folder(fw::App& app, const DialogTexts& texts,
                                                                   PromptSlot& slot) {
  auto guard = slot.wait();
  if (!guard) return std::unexpected(guard.error());
  auto owner = prompt_owner(app);
  if (!owner) return std::unexpected(busy());
  // An information notice: only the cancel button, labelled with the texts' cancel entry.
  show_task_dialog(app, *owner, DialogTexts{texts.title, texts.body, "", texts.cancel});
  return {};
}

[[nodiscard]] PromptResult ask_exit_confirmation(fw::App& app, PromptSlot& slot) {
  auto guard = slot.try_acquire();
  if (!guard) return std::unexpected(busy());
  // Checked before the texts are built; confirm_with looks again, since the window can be hidden
  // in between.
  if (!prompt_owner(app)) return std::unexpected(busy());
  return confirm_with(app, exit_confirm_dialog_text(current_ui_locale()), std::move(*guard));
}

// Plain paths pass through undecoded, so a "%20" in a folder's real name survives. For a file URL,
// host "nas" with path "/share/a%20b" gives "//nas/share/a b".
std::optional<std::string> picked_entry_to_path(const std::string& entry) {
  if (!entry.contains("://") && !entry.starts_with("file:")) return entry;
  auto url = platform::parse_url(entry);
  if (!url || url->scheme != "file") return std::nullopt;
  const std::string path = percent_decode(url->path);
  if (url->host.empty() || url->host == "localhost") return path;
  return "//" + url->host + path;
}

[[nodiscard]] std::expected<std::optional<std::string>, CodedError> pick_folder_with_prompt(
    fw::App& app, std::string_view title_key, PromptSlot::Guard guard) {
  auto owner = prompt_owner(app);
  if (!owner) return std::unexpected(busy());
  fw::PromptRequest request;
  request.kind = fw::PromptRequest::Kind::folder;
  request.title = dialog_text(current_ui_locale(), title_key);
  request.owner_label = *owner;
  const auto answer = app.backend().prompt(request);
  guard.release();
  // A cancel is a success holding no path, which callers must tell apart from the error for an
  // entry that cannot be converted.
  if (!answer.folder) return std::optional<std::string>();
  auto path = picked_entry_to_path(*answer.folder);
  if (!path) return std::unexpected(CodedError{kPickerFailed});
  return path;
}

// With only "/games" present, "/games/a/b" is tried, then "/games/a", then "/games" is returned.
// Empty and relative paths give an empty result.
std::filesystem::path nearest_existing_folder(const std::filesystem::path& folder) {
  if (folder.empty() || !folder.is_absolute()) return {};
  std::filesystem::path at = platform::normal_folder_path(folder);
  for (;;) {
    std::error_code ec;
    // A folder that cannot be queried counts as missing, so the climb goes on without throwing.
    if (std::filesystem::is_directory(at, ec)) return at;
    // Ends the loop at the root, whose parent is itself.
    if (!at.has_relative_path()) return {};
    at = at.parent_path();
  }
}

// Hands back the entry as picked, possibly a URL; unlike pick_folder_with_prompt it does not call
// picked_entry_to_path.
[[nodiscard]] std::expected<PickedEntry, CodedError> open_folder_dialog(
    fw::App& app, std::string_view title_key, PromptSlot& slot, const std::filesystem::path& current) {
  auto guard = slot.try_acquire();
  if (!guard) return std::unexpected(busy());
  fw::PromptRequest request;
  request.kind = fw::PromptRequest::Kind::folder;
  request.title = dialog_text(current_ui_locale(), title_key);
  if (const auto start = nearest_existing_folder(current); !start.empty())
    request.start_folder = platform::path_utf8(start);
  const auto answer = app.backend().prompt(request);
  guard->release();
  return answer.folder;
}

[[nodiscard]] std::expected<PickedEntry, CodedError> choose_install_folder_blocking(fw::App& app,
                                                                                    PromptSlot& slot) {
  return open_folder_dialog(app, "dialog.folder.installTitle", slot);
}

}  // namespace qlm::app
