#pragma once
// The join of a base-game path under the game folder: only paths the embedded list holds, byte
// for byte, that the feed's relative-path rule accepts.
#include <filesystem>
#include <optional>
#include <string_view>

namespace qlm::install {

std::optional<std::filesystem::path> game_file_path(const std::filesystem::path& game_folder,
                                                    std::string_view relative);

}  // namespace qlm::install
