#pragma once
// The launcher's own update (launcher_install_update): the updater's check and verified package,
// the hold against a game, an install or a launch, the other launchers of this installation
// closed, the update record written, and the package handed to the installer with the
// launcher's folder as its install folder. On Windows a started installer ends the launcher (its
// normal exit, the record kept for the next start); otherwise it answers when something
// prevented or failed the update, or when the install step came back.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "app/coded_error.hpp"
#include "framework/app.hpp"
#include "qlmid/account_client.hpp"
#include "updates/launcher_update_hold.hpp"

namespace qlm::updates {

inline constexpr std::string_view kUpdateFailed = "CORE_APP_UPDATE_FAILED";
inline constexpr std::string_view kUpdateInProgress = "CORE_APP_UPDATE_IN_PROGRESS";
inline constexpr std::string_view kUpdateNotInstalled = "CORE_APP_UPDATE_NOT_INSTALLED";
inline constexpr std::string_view kUpdateNone = "CORE_APP_UPDATE_NONE";

// The neighbours of the update; the defaults are the launcher's own.
struct LauncherUpdateParts {
  std::function<std::expected<std::filesystem::path, std::string>()> own_executable;
  std::function<std::expected<std::uint32_t, app::CodedError>()> close_other_launchers;
  HoldProbes probes = default_hold_probes();
};
LauncherUpdateParts default_launcher_update_parts();

// The folder of the launcher's file when "uninstall.exe" is a regular file beside it.
[[nodiscard]] std::expected<std::filesystem::path, app::CodedError> require_installed_launcher(
    const std::filesystem::path& executable);
// "/D=" and the folder as the installer takes it (verbatim prefix and trailing backslashes
// dropped); CORE_APP_UPDATE_NOT_INSTALLED for a folder it cannot take.
[[nodiscard]] std::expected<std::string, app::CodedError> installer_target_dir(std::string_view folder);
// Logs CORE_APP_UPDATE_FAILED with the detail; the bare code.
app::CodedError app_update_failed_error(std::string_view detail);

// Blocking. Success once the install step returned without failure, or (Windows) once the
// installer runs and the launcher's exit was asked for; else the coded error.
[[nodiscard]] std::expected<void, app::CodedError> launcher_install_update(
    fw::App& app, qlmid::AccountClient& account,
    const LauncherUpdateParts& parts = default_launcher_update_parts());

}  // namespace qlm::updates
