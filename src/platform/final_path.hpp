#pragma once
// The path the system itself reaches a file by, asked of the opened file: links resolved and, on
// Windows, 8.3 short names, junctions and substituted drives too, which no reading of the text
// can. None when the file cannot be opened.
#include <filesystem>
#include <optional>

namespace qlm::platform {

std::optional<std::filesystem::path> final_file_path(const std::filesystem::path& file);

}  // namespace qlm::platform
