#pragma once
// The framework's self-updater, built from the application context's updater settings: it asks
// the update endpoint for a newer version of this program, downloads the package and verifies its
// minisign signature against the configured key before anything else happens, and hands it to
// the installer. On Windows the package is the installer itself: it is started quietly with the
// extra installer arguments and not waited for, since it replaces this launcher and starts the
// new version (the caller then ends the launcher). The Linux stand-in for it is a program named
// by a setting, started with the package's path and the extra installer arguments as its
// arguments (no shell); the install step waits for it and reports how it ended.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/context.hpp"

namespace qlm::fw {

// The operating system whose package the update endpoint is asked for.
#ifdef _WIN32
inline constexpr std::string_view kUpdaterTarget = "windows";
#else
inline constexpr std::string_view kUpdaterTarget = "linux";
#endif
inline constexpr std::string_view kUpdaterArch = "x86_64";

// The quiet install mode ("installMode": "quiet") as the Windows installer of this kind takes it:
// no windows of its own.
inline constexpr std::string_view kQuietInstallerSwitch = "/S";

// What the install step did: the installer ran and came back (Linux), or the installer was
// started to replace this launcher, which must now end for it (Windows).
enum class InstallStep : std::uint8_t { returned, handed_over };

struct AvailableUpdate {
  std::string version;
  std::string current_version;
  std::optional<std::string> date;
  std::optional<std::string> body;  // release notes
  std::string url;
  std::string signature;  // the package's minisign signature file (text or base64)
};

// -1, 0 or 1: the numeric parts before the first "-" or "+", compared from the left (a part that
// is no number counts as 0; the shorter list is padded with zeros).
int compare_versions(std::string_view a, std::string_view b);

// The installer's command line: the installer and the package quoted, then each extra argument
// quoted, except the install folder's "/D=…", which an installer of this kind reads only when it
// stands unquoted and last (its folder may hold spaces; the rest of the line is the folder).
// None when a part holds a double quote or more than one "/D=" is given.
std::optional<std::string> installer_command_line(std::string_view installer, std::string_view package,
                                                  const std::vector<std::string>& args);
// The Windows form, where the package is the installer: the package quoted, the quiet switch,
// the other extra arguments quoted and "/D=…" unquoted and last, under the same rules.
std::optional<std::string> package_installer_command_line(std::string_view package,
                                                          const std::vector<std::string>& args);

class Updater {
 public:
  // From the context's updater settings and its package version; `installer_args` follow the
  // package path on the installer's command line.
  [[nodiscard]] static std::expected<Updater, std::string> build(
      const AppContext& context, std::vector<std::string> installer_args = {});

  // A newer version, none (204, 404, or a version that is not newer), or the failure's text.
  [[nodiscard]] std::expected<std::optional<AvailableUpdate>, std::string> check(
      std::optional<std::chrono::milliseconds> timeout = std::nullopt) const;
  // The package, once its signature verified.
  [[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> download(
      const AvailableUpdate& update) const;
  // Writes the package to a private folder and hands it to the installer. Windows: the package,
  // written as a program, is started (not waited for, outliving this launcher): handed_over once
  // it runs. Elsewhere: the named installer is run on it: returned once it ended with code 0.
  [[nodiscard]] std::expected<InstallStep, std::string> install(const AvailableUpdate& update,
                                                                std::span<const std::uint8_t> package) const;

  const std::vector<std::string>& endpoints() const { return endpoints_; }

 private:
  std::vector<std::string> endpoints_;
  std::string pubkey_;
  std::string installer_;
  std::vector<std::string> installer_args_;
  std::string current_version_;
};

// The JSON the interface gets from "plugin:updater|check": version, currentVersion, date, body.
Json available_update_json(const AvailableUpdate& update);

}  // namespace qlm::fw
