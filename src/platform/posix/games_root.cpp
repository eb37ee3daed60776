#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "install_config/install_config.hpp"
#include "install/install_folders.hpp"
#include "platform/folder_path.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::install {

namespace fs = std::filesystem;

// The home folder's Games folder.
fs::path default_install_folder() {
  fs::path home;
  if (const char* env = ::getenv("HOME"); env && *env) {
    home = env;
  } else {
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
      home = found->pw_dir;
  }
  if (home.empty() || !home.is_absolute()) home = "/";
  return platform::normal_folder_path(home / "Games" / platform::utf8_path(kGameFolderName));
}

}  // namespace qlm::install
