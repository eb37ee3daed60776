#pragma once
// Free bytes the current user may still write on the volume of a path; a path that does not
// exist yet is measured on its nearest existing ancestor.
#include <cstdint>
#include <filesystem>

namespace qlm::platform {

struct FreeSpace {
  bool ok = false;
  std::uint64_t bytes = 0;
};

FreeSpace free_disk_space(const std::filesystem::path& path);

}  // namespace qlm::platform
