#pragma once
// Native prompts (message dialogs with buttons, folder pickers) as the backends show them.
#include <chrono>
#include <functional>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace qlm::fw {

struct PromptButton {
  std::string id;
  std::string label;
};

struct PromptRequest {
  enum class Kind { message, folder };
  Kind kind = Kind::message;
  std::string title;
  std::string body;
  std::vector<PromptButton> buttons;
  std::string owner_label;        // empty: no owner window
  std::string window_title = {};  // a dialog window's own title, where the system shows one
  // A folder prompt's current folder, an existing one (empty: none). The page's folder field of
  // the headless host starts with it; the system's own pickers open where they remember.
  std::string start_folder = {};
};

struct PromptAnswer {
  std::optional<std::string> button;
  std::optional<std::string> folder;
  // How long the dialog had been the foreground window when the button was pressed, as the
  // backend measured it (none: the backend cannot tell).
  std::optional<std::chrono::milliseconds> foreground_time;
  bool cancelled() const { return !button && !folder; }
};

// Shows a prompt as the system's own dialog and blocks until it closes; failure (a text for the
// log) when no dialog could be shown.
using NativePrompter = std::function<std::expected<PromptAnswer, std::string>(const PromptRequest&)>;

}  // namespace qlm::fw
