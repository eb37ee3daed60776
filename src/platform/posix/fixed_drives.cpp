#include "platform/fixed_drives.hpp"

#include "platform/environment.hpp"

namespace qlm::platform {

// The home folder and the file system's root stand for the fixed drives here.
std::vector<std::filesystem::path> fixed_drive_roots() {
  std::vector<std::filesystem::path> roots;
  if (auto home = env_var("HOME"); home && std::filesystem::path(*home).is_absolute())
    roots.emplace_back(*home);
  roots.emplace_back("/");
  return roots;
}

}  // namespace qlm::platform
