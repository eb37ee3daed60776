/*
 * Builds game file paths as text only, without touching the disk. checked_game_file_path applies
 * the feed's rules first and joins only a path that passed both.
 */
#include "files/game_paths.hpp"

#include "platform/utf8_path.hpp"
#include "qlm-adopted-feed/feed_code.hpp"
#include "qlm-adopted-feed/file_rules.hpp"

namespace qlm::files {

std::filesystem::path path_with_suffix(const std::filesystem::path& path, std::string_view suffix) {
  std::filesystem::path out = path;
  out += platform::utf8_path(suffix);
  return out;
}

std::filesystem::path join_game_path(const std::filesystem::path& game_folder, std::string_view relative) {
  std::filesystem::path out = game_folder;
  std::size_t start = 0;
  for (;;) {
    const auto slash = relative.find('/', start);
    // Appending an absolute path replaces what was there, so an unchecked segment such as "C:" on
    // Windows would drop the game folder.
    out /= platform::utf8_path(
        relative.substr(start, slash == std::string_view::npos ? relative.npos : slash - start));
    if (slash == std::string_view::npos) return out;
    start = slash + 1;
  }
}

std::optional<std::filesystem::path> checked_game_file_path(const std::filesystem::path& game_folder,
                                                            std::string_view relative) {
  if (feed::check_relative_path(relative) != feed::code::kOk || feed::is_protected_path(relative))
    return std::nullopt;
  return join_game_path(game_folder, relative);
}

}  // namespace qlm::files
