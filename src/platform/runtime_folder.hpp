#pragma once
// The user's private runtime folder, where the install lock and the hand-over socket live:
// XDG_RUNTIME_DIR, else a folder only this user can enter under the temporary folder.
#include <expected>
#include <filesystem>
#include <string>

namespace qlm::platform {

[[nodiscard]] std::expected<std::filesystem::path, std::string> runtime_folder();

}  // namespace qlm::platform
