/*
 * Picks the folders for roaming, local and cached data from environment variables, trying a
 * Windows-style name first, then the XDG name, then a fixed place under HOME.
 */
#include "platform/data_folders.hpp"

#include "platform/environment.hpp"
#include "platform/folder_path.hpp"

namespace qlm::platform {
namespace {

// The first usable value wins, and env_var reports an empty variable as unset. With only
// HOME=/home/u set, the suffix ".config" gives /home/u/.config; a relative HOME is passed over and
// ends in the error.
[[nodiscard]] std::expected<std::filesystem::path, FolderError> resolve(const char* windows_var,
                                                                        const char* xdg_var,
                                                                        const char* home_suffix) {
  if (auto v = env_var(windows_var)) return normal_folder_path(*v);
  if (auto v = env_var(xdg_var)) {
    std::filesystem::path p(*v);
    // The XDG rules ignore a relative value.
    if (p.is_absolute()) return normal_folder_path(p);
  }
  if (auto home = env_var("HOME")) {
    std::filesystem::path p(*home);
    if (p.is_absolute()) return normal_folder_path(p / home_suffix);
  }
  return std::unexpected(
      FolderError{std::string("no data folder: ") + windows_var + ", " + xdg_var + " and HOME are unset"});
}

}  // namespace

[[nodiscard]] std::expected<std::filesystem::path, FolderError> roaming_data_dir() {
  return resolve("APPDATA", "XDG_CONFIG_HOME", ".config");
}

[[nodiscard]] std::expected<std::filesystem::path, FolderError> local_data_dir() {
  return resolve("LOCALAPPDATA", "XDG_DATA_HOME", ".local/share");
}

// With LOCALAPPDATA set, this is the same folder as local_data_dir.
[[nodiscard]] std::expected<std::filesystem::path, FolderError> cache_data_dir() {
  return resolve("LOCALAPPDATA", "XDG_CACHE_HOME", ".cache");
}

}  // namespace qlm::platform
