#include "updates/launcher_install.hpp"

#include <atomic>

#include "app/launcher_processes.hpp"
#include "app/log_writer.hpp"
#include "text/utf8.hpp"
#include "framework/plugins/updater.hpp"
#include "platform/process_facts.hpp"
#include "platform/utf8_path.hpp"
#include "updates/launcher_update_record.hpp"

namespace qlm::updates {
namespace {

namespace fs = std::filesystem;
using Failure = std::unexpected<app::CodedError>;

std::atomic<bool> g_in_progress{false};

Failure code(std::string_view c) { return Failure(app::CodedError(c)); }

struct LowerOnExit {
  ~LowerOnExit() { g_in_progress.store(false); }
};

// Lowers the account client's restarting mark unless the launcher ends for the installer.
struct RestartMark {
  qlmid::AccountClient& account;
  bool kept = false;
  ~RestartMark() {
    if (!kept) account.cancel_restart();
  }
};

bool drive_absolute(std::string_view p) {
  return p.size() >= 3 && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':' &&
         p[2] == '\\';
}

}  // namespace

LauncherUpdateParts default_launcher_update_parts() {
  LauncherUpdateParts p;
  // Its failure is the detail of the log line only.
  p.own_executable = []() -> std::expected<fs::path, std::string> {
    auto exe = platform::current_executable_path();
    if (!exe) return std::unexpected(std::string("the launcher's own file cannot be found"));
    return *exe;
  };
  p.close_other_launchers = [] { return app::close_other_launcher_instances(); };
  return p;
}

[[nodiscard]] std::expected<fs::path, app::CodedError> require_installed_launcher(
    const fs::path& executable) {
  const fs::path folder = executable.parent_path();
  std::error_code ec;
  if (folder.empty() || !fs::is_regular_file(folder / "uninstall.exe", ec)) return code(kUpdateNotInstalled);
  return folder;
}

[[nodiscard]] std::expected<std::string, app::CodedError> installer_target_dir(std::string_view folder) {
  std::string text(folder);
  // The verbatim form of a drive path means the same as the ordinary one.
  if (text.starts_with("\\\\?\\") && drive_absolute(std::string_view(text).substr(4)) &&
      text.find_first_of("/") == std::string::npos && text.find("\\.") == std::string::npos)
    text.erase(0, 4);
  if (text::utf8::count(text) == SIZE_MAX) return code(kUpdateNotInstalled);
  if (!(text.starts_with('/') || drive_absolute(text))) return code(kUpdateNotInstalled);
  if (text.find_first_of("\"\r\n") != std::string::npos || text.ends_with(' '))
    return code(kUpdateNotInstalled);
  while (text.size() > 1 && text.back() == '\\') text.pop_back();
  return "/D=" + text;
}

app::CodedError app_update_failed_error(std::string_view detail) {
  app::log_core_error(kUpdateFailed, detail);
  return app::CodedError(kUpdateFailed);
}

[[nodiscard]] std::expected<void, app::CodedError> launcher_install_update(fw::App& app,
                                                                           qlmid::AccountClient& account,
                                                                           const LauncherUpdateParts& parts) {
  bool expected = false;
  if (!g_in_progress.compare_exchange_strong(expected, true)) return code(kUpdateInProgress);
  LowerOnExit lower;

  if (auto held = update_hold_reason(true, parts.probes)) return code(*held);
  auto executable = parts.own_executable();
  if (!executable) return Failure(app_update_failed_error(executable.error()));
  auto folder = require_installed_launcher(*executable);
  if (!folder) return Failure(folder.error());
  auto target = installer_target_dir(platform::path_utf8(*folder));
  if (!target) return Failure(target.error());
  auto updater = fw::Updater::build(app.context(), {*target});
  if (!updater) return Failure(app_update_failed_error(updater.error()));
  auto found = updater->check();
  if (!found) return Failure(app_update_failed_error(found.error()));
  if (!*found) return code(kUpdateNone);
  const fw::AvailableUpdate& update = **found;
  auto package = updater->download(update);
  if (!package) return Failure(app_update_failed_error(package.error()));
  // A game, an install or a launch may have started during the download.
  if (auto held = update_hold_reason(true, parts.probes)) return code(*held);

  // From here a session refresh answers CLIENT_RESTARTING; one in flight finishes first.
  account.begin_restart();
  RestartMark restart{account};
  std::expected<fw::InstallStep, std::string> installed;
  {
    auto hold = take_update_hold(parts.probes);
    if (!hold) return Failure(hold.error());
    auto closed = parts.close_other_launchers();
    if (!closed) {
      app::append_launcher_log("launcher update held: " + closed.error().text());
      return Failure(closed.error());
    }
    if (*closed > 0)
      app::append_launcher_log("launcher update: closed " + std::to_string(*closed) +
                               " other launcher process(es) of this install");
    (void)record_pending_launcher_update(app, update.version);
    installed = updater->install(update, *package);
    if (installed && *installed == fw::InstallStep::handed_over) {
      // The installer replaces this launcher and starts the new one: the launcher ends through
      // its exit sequence, still holding the update and the restarting mark; the record stays
      // for the next start to report on.
      restart.kept = true;
      app.request_exit(0);
      return {};
    }
  }  // the hold ends with the install step
  discard_launcher_update_record();
  if (!installed) return Failure(app_update_failed_error(installed.error()));
  return {};
}

}  // namespace qlm::updates
