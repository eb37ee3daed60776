#include "platform/runtime_folder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/environment.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::platform {
namespace {

// A real folder (not a link) owned by this user that nobody else may enter.
bool private_folder(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

}  // namespace

[[nodiscard]] std::expected<std::filesystem::path, std::string> runtime_folder() {
  if (auto xdg = env_var("XDG_RUNTIME_DIR")) {
    std::filesystem::path p(*xdg);
    // A named folder that is missing is made (only the last level, only for this user).
    if (p.is_absolute() && ::mkdir(p.c_str(), 0700) != 0 && errno != EEXIST) p.clear();
    if (p.is_absolute() && private_folder(p)) return p;
  }
  std::error_code ec;
  auto tmp = std::filesystem::temp_directory_path(ec);
  if (ec) return std::unexpected("no temporary folder: " + ec.message());
  auto p = tmp / ("qlm-runtime-" + std::to_string(::getuid()));
  if (::mkdir(p.c_str(), 0700) != 0 && errno != EEXIST) {
    return std::unexpected("cannot create " + path_utf8(p) + ": " + std::strerror(errno));
  }
  // Someone else's folder, a link or one others can enter is never used.
  if (!private_folder(p)) return std::unexpected(path_utf8(p) + " is not a private folder of this user");
  return p;
}

}  // namespace qlm::platform
