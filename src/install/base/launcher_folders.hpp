#pragma once
// The launcher's own folders, where the base game never goes.
#include "platform/folder_path.hpp"

namespace qlm::install {

// The folder is, or lies inside, one of the launcher's own folders (application data, local data,
// cache, logs), by its text or after links are resolved.
bool inside_launcher_folders(const platform::NormalFolder& folder);

}  // namespace qlm::install
