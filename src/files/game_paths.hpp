#pragma once
// Game file paths: the join of a relative game path ("/" separators) under the game folder, the
// overlay's refusal of protected paths, and the three staging siblings of a game file. The
// suffixes are appended to the whole file name, after its own extension (x.dll.qlmnew).
#include <filesystem>
#include <optional>
#include <string_view>

namespace qlm::files {

inline constexpr std::string_view kPartSuffix = ".qlmpart";  // being downloaded
inline constexpr std::string_view kNewSuffix = ".qlmnew";    // verified, waiting to replace the file
inline constexpr std::string_view kBakSuffix = ".qlmbak";    // the file a replacement or removal moved aside

// The path whose text is the old text followed by the suffix.
std::filesystem::path path_with_suffix(const std::filesystem::path& path, std::string_view suffix);

// The folder with each "/"-separated segment appended in turn; the caller has checked the path.
std::filesystem::path join_game_path(const std::filesystem::path& game_folder, std::string_view relative);

// For overlay files: none when the feed's relative-path rule refuses the text or the path is one
// that an overlay may never write.
std::optional<std::filesystem::path> checked_game_file_path(const std::filesystem::path& game_folder,
                                                            std::string_view relative);

}  // namespace qlm::files
