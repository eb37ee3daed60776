/*
 * Checks the path's form first and its presence in the list second, and joins only after both
 * pass; callers must read an empty result as a refused path, not a missing file.
 */
#include "install/base/game_file_path.hpp"

#include "files/game_paths.hpp"
#include "install/base/base_file_list.hpp"
#include "qlm-adopted-feed/feed_code.hpp"
#include "qlm-adopted-feed/file_rules.hpp"

namespace qlm::install {

std::optional<std::filesystem::path> game_file_path(const std::filesystem::path& game_folder,
                                                    std::string_view relative) {
  if (feed::check_relative_path(relative) != feed::code::kOk || !base_list_contains(relative))
    return std::nullopt;
  return files::join_game_path(game_folder, relative);
}

}  // namespace qlm::install
