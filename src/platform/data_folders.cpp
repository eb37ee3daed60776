/*
 * Tries three environment variables in a fixed order and returns the first usable folder. Both
 * public functions only supply names and a suffix to resolve, which holds the whole order.
 */
#include "platform/data_folders.hpp"

#include "platform/environment.hpp"

namespace qlm::platform {
namespace {

std::expected<std::filesystem::path, FolderError> resolve(const char* windows_var, const char* xdg_var,
                                                          const char* home_suffix) {
    if (auto v = env_var(windows_var)) return std::filesystem::path(*v);
    // With XDG_CONFIG_HOME=cfg and HOME=/home/u, the relative value is passed over and the result
    // is /home/u/.config.
    if (auto v = env_var(xdg_var)) {
        std::filesystem::path p(*v);
        // The XDG rules ignore a relative value.
        if (p.is_absolute()) return p;
    }
    if (auto home = env_var("HOME")) {
        std::filesystem::path p(*home);
        // The suffix joins only the HOME answer; the two variables above already name the data
        // folder itself.
        if (p.is_absolute()) return p / home_suffix;
    }
    return std::unexpected(FolderError{std::string("no data folder: ") + windows_var + ", " + xdg_var +
                                       " and HOME are unset"});
}

}  // namespace

std::expected<std::filesystem::path, FolderError> roaming_data_dir() {
    return resolve("APPDATA", "XDG_CONFIG_HOME", ".config");
}

std::expected<std::filesystem::path, FolderError> local_data_dir() {
    return resolve("LOCALAPPDATA", "XDG_DATA_HOME", ".local/share");
}

}  // namespace qlm::platform
