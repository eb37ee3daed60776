/*
 * Gives the absolute path with links and dots resolved, or nullopt when that fails.
 */
#include "platform/final_path.hpp"

namespace qlm::platform {

std::optional<std::filesystem::path> final_file_path(const std::filesystem::path& file) {
  std::error_code ec;
  auto resolved = std::filesystem::canonical(file, ec);
  if (ec) return std::nullopt;
  return resolved;
}

}  // namespace qlm::platform
