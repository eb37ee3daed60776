#include "platform/utf8_path.hpp"

namespace qlm::platform {

// A POSIX path is bytes: UTF-8 text is its own path, and a path's bytes are passed on as they
// are (app::path_text replaces what is not UTF-8 where a path is shown).
std::filesystem::path utf8_path(std::string_view text) { return std::filesystem::path(std::string(text)); }

std::string path_utf8(const std::filesystem::path& path) { return path.native(); }

}  // namespace qlm::platform
