#pragma once
// Native prompts (message dialogs with buttons, folder pickers) as the backends show them.
#include <chrono>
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
  std::string owner_label;  // empty: no owner window
};

struct PromptAnswer {
  std::optional<std::string> button;
  std::optional<std::string> folder;
  // How long the dialog had been the foreground window when the button was pressed, as the
  // backend measured it (none: the backend cannot tell).
  std::optional<std::chrono::milliseconds> foreground_time;
  bool cancelled() const { return !button && !folder; }
};

}  // namespace qlm::fw
