#include "platform/data_folders.hpp"

#include <windows.h>
#include <shlobj.h>

#include "platform/environment.hpp"
#include "platform/folder_path.hpp"
#include "platform/windows/wide_text.hpp"

namespace qlm::platform {
namespace {

// APPDATA and LOCALAPPDATA as the environment gives them (tests point them at temp folders),
// else the known folder the shell reports for the user.
[[nodiscard]] std::expected<std::filesystem::path, FolderError> resolve(const char* variable,
                                                                        REFKNOWNFOLDERID folder) {
  if (auto v = env_var(variable)) {
    std::filesystem::path p(windows::to_wide(*v));
    if (p.is_absolute()) return normal_folder_path(p);
  }
  PWSTR found = nullptr;
  const HRESULT result = SHGetKnownFolderPath(folder, KF_FLAG_DONT_VERIFY, nullptr, &found);
  if (SUCCEEDED(result) && found != nullptr) {
    std::filesystem::path p(found);
    CoTaskMemFree(found);
    return normal_folder_path(p);
  }
  if (found != nullptr) CoTaskMemFree(found);
  return std::unexpected(FolderError{std::string("no data folder: ") + variable +
                                     " is unset and the shell names no known folder"});
}

}  // namespace

[[nodiscard]] std::expected<std::filesystem::path, FolderError> roaming_data_dir() {
  return resolve("APPDATA", FOLDERID_RoamingAppData);
}

[[nodiscard]] std::expected<std::filesystem::path, FolderError> local_data_dir() {
  return resolve("LOCALAPPDATA", FOLDERID_LocalAppData);
}

// Caches live in the local data folder here.
[[nodiscard]] std::expected<std::filesystem::path, FolderError> cache_data_dir() { return local_data_dir(); }

}  // namespace qlm::platform
