#pragma once
// The folder below which games go by default: the user's home folder (from HOME, else the user
// database; "/" when neither gives an absolute path), on Windows the root of the fixed drive with
// the most free space ("C:\" when none answers).
#include <filesystem>

namespace qlm::platform {

std::filesystem::path default_games_root();

}  // namespace qlm::platform
