#include "overlay/binaries_folder.hpp"

#include "platform/utf8_path.hpp"

namespace qlm::overlay {

[[nodiscard]] std::expected<std::filesystem::path, app::CodedError> resolve_game_binaries_dir(
    const std::optional<app::CodedError>& error, const std::optional<std::string>& exe_path) {
  if (error) return std::unexpected(*error);
  if (!exe_path) return std::unexpected(app::CodedError("CORE_REALM_LOCATE_GAME"));
  const std::filesystem::path exe = platform::utf8_path(*exe_path);
  if (!path_exists(exe)) return std::unexpected(app::CodedError("CORE_SERVERS_INSTALL_MISSING"));
  if (!exe.has_parent_path() || exe.parent_path() == exe)
    return std::unexpected(app::CodedError("CORE_LAUNCH_INVALID_INSTALL_PATH"));
  return exe.parent_path();
}

bool path_exists(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  return !error && status.type() != std::filesystem::file_type::not_found;
}

}  // namespace qlm::overlay
