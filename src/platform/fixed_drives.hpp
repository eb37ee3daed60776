#pragma once
// Where the first run and the play flow look for a game folder on every drive: the roots of the
// fixed drives (on Linux the home folder and the file system's root stand for them).
#include <filesystem>
#include <vector>

namespace qlm::platform {

std::vector<std::filesystem::path> fixed_drive_roots();

}  // namespace qlm::platform
