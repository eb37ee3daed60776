#pragma once
// The application-data folder: the roaming data folder joined with the application identifier,
// created when missing. Every state file of the launcher lives below it.
#include <expected>
#include <filesystem>
#include <string_view>

#include "app/coded_error.hpp"

namespace qlm::app {

inline constexpr std::string_view kApplicationIdentifier = "com.quillmor.launcher";

// CORE_INSTALL_CONFIG_FAILED (no details) when the folder cannot be resolved or created; the
// reason goes to launcher.log only.
[[nodiscard]] std::expected<std::filesystem::path, CodedError> app_data_dir();

}  // namespace qlm::app
