#pragma once
// The flag files the launcher switches in the game executable's folder for the play flow, and
// ".ashveil-managed-flags.json" beside them: the sorted names of the flag files the launcher
// itself created and has not removed since. A flag file the player put there is never listed
// and never touched. Every name is checked for links on the way before it is written or removed.
#include <array>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/coded_error.hpp"

namespace qlm::install {

struct ManagedFlagFile {
  std::string_view flag;
  std::string_view file;
};
inline constexpr std::array<ManagedFlagFile, 1> kManagedFlagFiles{
    {{"diagnostics.verbose", "VERBOSE_DIAG.flag"}}};
inline constexpr std::string_view kManagedFlagsFile = ".ashveil-managed-flags.json";

// Creates the files of the enabled flags that do not exist and removes the managed files of the
// others; CORE_INSTALL_ENABLE_FILE or CORE_INSTALL_DISABLE_FILE (detail filename) on failure.
[[nodiscard]] std::expected<void, app::CodedError> apply_managed_flags(
    const std::filesystem::path& binaries_folder, const std::vector<std::string>& enabled);

}  // namespace qlm::install
