/*
 * Answers questions about a path, an inherited variable and a membership by comparing text,
 * without looking for the folder on disk.
 */
#include "launch/game_settings/folder_checks.hpp"

#include <array>
#include <vector>

#include "app/path_text.hpp"
#include "launch/game_settings/ini_text.hpp"
#include "platform/child_environment.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::launch {
namespace {

// The empty component after a trailing slash and the root directory are not plain, but a root name
// such as "C:" is and therefore counts as a name below.
bool plain(const std::filesystem::path& c) {
  const std::string s = platform::path_utf8(c);
  return !s.empty() && s != "." && s != ".." && c != c.root_directory();
}

}  // namespace

std::optional<std::filesystem::path> match_path_tail(const std::filesystem::path& path, int n) {
  static constexpr std::array<std::string_view, 3> kTail{"morrow", "binaries", "win64"};
  if (n < 1 || n > 3) return std::nullopt;
  std::vector<std::string> names;
  for (const auto& c : path)
    if (plain(c)) names.push_back(app::path_text(c));
  const auto count = names.size();
  // Strictly more than n names are needed, so that at least one is left above the tail.
  if (count <= static_cast<std::size_t>(n)) return std::nullopt;
  for (int i = 0; i < n; ++i)
    if (!equals_ascii_ci(names[count - n + i], kTail[i])) return std::nullopt;
  std::filesystem::path out;
  std::size_t seen = 0;
  // For C:\Games\Morrow\Binaries\Win64 and n = 3 the count is 5, so copying stops at Morrow, after
  // the two names C: and Games. The root directory is copied without being counted.
  for (const auto& c : path) {
    if (plain(c)) {
      if (seen == count - n) break;
      ++seen;
    }
    out /= c;
  }
  return out;
}

std::optional<EnvironmentEntry> child_environment_entry(std::string_view name, std::string_view value) {
  const std::string text = app::lossy_text(name);
  if (text.empty() || text.find('=') != std::string::npos || text.find('\0') != std::string::npos)
    return std::nullopt;
  if (platform::is_launcher_variable(text)) return std::nullopt;
  return EnvironmentEntry{text, text + "=" + std::string(value)};
}

bool is_open_founder_membership(std::string_view game_id, std::string_view membership_game_id,
                                std::string_view state) {
  return membership_game_id == game_id &&
         (state == "processing" || state == "scheduled" || state == "active");
}

}  // namespace qlm::launch
