#pragma once
// The window-state file: per tracked window label, its size, position, maximised, visible,
// decorations and full-screen state. A file that cannot be read or parsed is no state at all.
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "framework/json.hpp"

namespace qlm::fw {

struct SavedWindowState {
  int width = 0, height = 0;  // inner size of the normal (not maximised) window, logical pixels
  std::optional<int> x, y;    // outer position of the normal window; none: the system places it
  bool maximized = false;
  bool visible = true;
  bool decorated = true;
  bool fullscreen = false;

  Json to_json() const;
  // None when a field is missing or of the wrong kind, or the size is not positive.
  static std::optional<SavedWindowState> from_json(const Json& j);
};

using SavedWindowStates = std::map<std::string, SavedWindowState>;

// The file's entries that read as states; the rest (and a damaged or missing file) is skipped.
SavedWindowStates read_window_states(const std::filesystem::path& file);
// Writes `states` atomically, creating the folder when missing.
[[nodiscard]] std::expected<void, std::string> write_window_states(const std::filesystem::path& file,
                                                                   const SavedWindowStates& states);

// `folder / file_name`, where `folder` is the roaming data folder joined with the identifier.
[[nodiscard]] std::expected<std::filesystem::path, std::string> window_state_path(
    const std::string& identifier, const std::string& file_name);

}  // namespace qlm::fw
