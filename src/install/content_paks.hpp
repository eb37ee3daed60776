#pragma once
// Content pak paths that runtime updates bring as text: the narrow form accepted
// ("Morrow/Content/Paks/NAME.pak"), the join under the game folder (every folder on the way
// looked at without following links, so a link planted in the game folder cannot send the write
// elsewhere) and the sibling name a new pak waits under before it replaces the old one.
#include <expected>
#include <filesystem>
#include <string_view>

#include "app/coded_error.hpp"

namespace qlm::install {

inline constexpr std::string_view kContentPakPrefix = "Morrow/Content/Paks/";
inline constexpr std::string_view kStagedPakSuffix = ".ashveil-new";

bool is_content_pak_path(std::string_view relative);

// The pak's full path; CORE_GAME_FILES_UNSAFE_PAK when the text is not a pak path or when the
// game folder, a folder on the way, the pak or its staged sibling is a link.
[[nodiscard]] std::expected<std::filesystem::path, app::CodedError> check_content_pak_path(
    const std::filesystem::path& root, std::string_view relative);

// The path whose file name is followed by ".ashveil-new".
std::filesystem::path staged_file_name(const std::filesystem::path& path);

}  // namespace qlm::install
