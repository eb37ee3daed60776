/*
 * Carries out what a base install run asks of the launcher, reaching the application only through
 * its link, so a call made after the application has gone finds nothing to use. A run first gets a
 * file source and a trusted folder, then reports progress, which also moves the download queue on.
 * At its end before_done stages a history entry, and on_done writes install.json and settles that
 * entry. A run killed in between leaves the entry staged, and settle_staged_history decides at the
 * next start from base-install.json and install.json.
 */
#include "install/base/launcher_install_host.hpp"

#include "app/app_data_dir.hpp"
#include "app/json_file_store.hpp"
#include "app/json_record_file.hpp"
#include "app/log_writer.hpp"
#include "app/path_text.hpp"
#include "game_modules/module_requests.hpp"
#include "game_modules/module_session.hpp"
#include "game_modules/modules_state.hpp"
#include "game_modules/pinned_bases.hpp"
#include "install/base/base_install_hooks.hpp"
#include "install_config/game_folder.hpp"
#include "install_config/install_config.hpp"
#include "platform/folder_fix.hpp"
#include "platform/folder_path.hpp"
#include "platform/folder_trust.hpp"
#include "platform/free_space.hpp"
#include "platform/named_thread.hpp"
#include "platform/utf8_path.hpp"
#include "servers/change_gate.hpp"

namespace qlm::install {
namespace {

namespace fs = std::filesystem;

// The base install's entry in the history's staged entries.
constexpr std::string_view kHistoryTag = "base-install";
constexpr std::string_view kManifestDownload = "CORE_GAME_INSTALL_MANIFEST_DOWNLOAD";
constexpr std::string_view kSignIn = "CORE_GAME_INSTALL_SIGN_IN";
constexpr std::string_view kUntrusted = "CORE_GAME_INSTALL_FOLDER_UNTRUSTED";

// Ties the permit's lifetime to the guard: the caller holds the change gate for as long as it
// keeps the returned object.
class PermitGuard final : public GateGuard {
 public:
  explicit PermitGuard(servers::ChangeGate::Permit permit) : permit_(std::move(permit)) {}

 private:
  servers::ChangeGate::Permit permit_;
};

}  // namespace

// One set of hooks for the whole process, built on the first call, so those who fill the slots and
// the host that reads them see the same object.
BaseInstallHooks& base_install_hooks() {
  static BaseInstallHooks hooks;
  return hooks;
}

// Two levels are tested: the read can fail, and it can succeed with no record. Both count as
// nothing pending, so a damaged file does not stop a start.
std::optional<PendingInstall> read_pending_install(const fs::path& data_dir) {
  auto record = app::read_json_file<PendingInstall>(app::JsonFileStore(data_dir), kBaseInstallFile);
  if (!record || !*record) return std::nullopt;
  // The path is judged as it was stored, before it is normalized below, so text that is not a
  // plain local path is refused and not reshaped into one.
  if ((*record)->version != 1 ||
      !install_config::is_plain_local_path(platform::utf8_path((*record)->game_dir)))
    return std::nullopt;
  PendingInstall pending = **record;
  // Callers get the normalized spelling, which may differ from the text in the file.
  pending.game_dir = platform::path_utf8(platform::normal_folder_path(platform::utf8_path(pending.game_dir)));
  return pending;
}

LauncherInstallHost::LauncherInstallHost(fw::App& app, std::shared_ptr<downloads::DownloadManager> downloads,
                                         std::optional<fs::path> data_dir,
                                         std::shared_ptr<platform::HttpClient> client)
    : app_(app.link()),
      downloads_(std::move(downloads)),
      data_dir_(std::move(data_dir)),
      client_(std::move(client)) {}

// The checks run in a fixed order that decides which code the player sees: a missing module host
// or pinned base is a download error, and only after that does a missing session or credential
// become a sign-in error.
std::expected<FileSourceGrant, app::CodedError> LauncherInstallHost::file_source() {
  auto fail = [](std::string_view code) { return std::unexpected(app::CodedError(code)); };
  // Shared ownership is copied out inside the link's callback, so the slower work below runs
  // outside it and the states stay alive. With the application gone both stay null, and the first
  // check ends the call.
  std::shared_ptr<game_modules::ModulesState> modules;
  std::shared_ptr<game_modules::ModuleSession> session;
  (void)app_->with([&](fw::App& app) {
    modules = app.states().get<game_modules::ModulesState>();
    session = app.states().get<game_modules::ModuleSession>();
  });
  if (!modules) return fail(kManifestDownload);
  const auto* news =
      game_modules::find_pinned_base(modules->bases(), game_modules::kGravewind, game_modules::kNewsContract);
  const auto* social = game_modules::find_pinned_base(modules->bases(), game_modules::kGravewind,
                                                      game_modules::kSocialContract);
  if (!news || !social) return fail(kManifestDownload);
  if (!session) return fail(kSignIn);
  auto source = module_session_client(news->base, social->base, session, client_);
  if (!source) return fail(kManifestDownload);
  // Proves that a credential can be had; it is dropped (and wiped) at once.
  if (!source->base_install_credential()) return fail(kSignIn);
  // The host name stays empty when the base has no readable origin; the grant is still given.
  std::string cdn;
  if (auto origin = game_modules::url_origin(source->base())) cdn = origin->host;
  return FileSourceGrant{std::move(source), std::move(cdn)};
}

std::optional<std::uint64_t> LauncherInstallHost::free_space(const fs::path& folder) {
  const auto free = platform::free_disk_space(folder);
  // A failed query gives none and not zero, so the caller can tell an unknown amount from a full
  // disk.
  if (!free.ok) return std::nullopt;
  return free.bytes;
}

std::optional<app::CodedError> LauncherInstallHost::ensure_folder_trust(const fs::path& folder, bool fresh) {
  return ensure_install_folder_trust(folder, fresh);
}

std::optional<app::CodedError> ensure_install_folder_trust(const fs::path& folder, bool fresh) {
  if (platform::folder_trust_state(folder, true) == platform::TrustState::trusted) return std::nullopt;
  // Only a fresh folder may be changed. One that already existed is refused as it stands, with its
  // permissions left alone.
  if (!fresh) return app::CodedError(kUntrusted);
  // What the fix changed, or why it did not, goes to the log as the play flow's fix does.
  auto fixed = platform::fix_folder_trust(folder);
  if (!fixed) {
    app::launcher_log("install folder fix: failed (" +
                      std::string(platform::fix_outcome_text(fixed.error().kind)) + ")");
    return app::CodedError(kUntrusted);
  }
  app::launcher_log(platform::fix_report_line(*fixed));
  // A fix that reports success is not enough: the state is read again, and only a trusted result
  // lets the install go on.
  if (platform::folder_trust_state(folder, true) == platform::TrustState::trusted) return std::nullopt;
  return app::CodedError(kUntrusted);
}

std::unique_ptr<GateGuard> LauncherInstallHost::take_change_gate() {
  // Does not wait: a gate held by another change gives a null guard, which the caller must treat
  // as a refusal.
  auto permit = servers::change_gate().try_acquire();
  if (!permit) return nullptr;
  return std::make_unique<PermitGuard>(std::move(*permit));
}

bool LauncherInstallHost::game_busy() { return servers::game_running_or_starting(); }

std::uint64_t LauncherInstallHost::speed_limit() {
  // An unfilled slot reads as 0.
  const auto* read = base_install_hooks().speed_limit.get();
  return read ? (*read)() : 0;
}

bool LauncherInstallHost::queue_turn() {
  using downloads::OperationKind;
  // The call does not say whether the run installs or repairs, so both kinds must have the turn.
  // When the install turn is refused, the repair one is not asked for.
  return downloads_->download_turn_granted({"gravewind", OperationKind::install}) &&
         downloads_->download_turn_granted({"gravewind", OperationKind::repair});
}

// No progress, or progress that cannot be turned into JSON, only skips the event. The graph sample
// and the queue step below still happen on each call, so the queue keeps moving.
void LauncherInstallHost::emit_progress(const std::optional<BaseInstallProgress>& progress) {
  if (progress) {
    if (auto json = app::to_json_value(*progress)) {
      (void)app_->with(
          [&json](fw::App& app) { app.emit_to("main", kInstallProgressEvent, fw::Json(std::move(*json))); });
    }
  }
  downloads_->sample_download_graph(std::chrono::steady_clock::now());
  downloads_->advance_download_queue();
}

// install.json comes before the history: the entry is settled as ended only once the game can be
// located. If the write fails, the entry is settled as not ended, the follow-up is skipped and the
// error goes back to the run.
std::optional<app::CodedError> LauncherInstallHost::on_done(InstallMode, const fs::path& folder,
                                                            std::uint64_t, std::uint64_t) {
  const fs::path exe = install_config::game_exe_in_root(folder);
  // Without a folder of its own the host leaves the choice of place to the install configuration.
  const auto written = data_dir_ ? install_config::write_install_config_in(*data_dir_, exe)
                                 : install_config::write_install_config(exe);
  if (!written) {
    app::launcher_log("base install: done, but install.json could not be written");
    downloads_->history().settle(kHistoryTag, false);
    return written.error();
  }
  downloads_->history().settle(kHistoryTag, true);
  // The follow-up gets its own thread, so the run ends without waiting for it. The folder is
  // captured by value because the reference parameter is only good for this call.
  if (const auto* follow_up = base_install_hooks().after_base_install.get()) {
    (void)platform::spawn_named_thread("overlay-after-base", [follow_up, folder] { (*follow_up)(folder); });
  }
  return std::nullopt;
}

// Must come before on_done, which settles the entry staged here under the same tag. The folder is
// stored with it so that a later start can compare it with install.json.
void LauncherInstallHost::before_done(InstallMode mode, const fs::path& folder, std::uint64_t bytes) {
  downloads_->history().stage(
      kHistoryTag, "gravewind",
      mode == InstallMode::repair ? downloads::OperationKind::repair : downloads::OperationKind::install,
      bytes, downloads_->now_unix_seconds(), std::string(kBaseVersion), {}, platform::path_utf8(folder));
}

bool LauncherInstallHost::install_config_names(const std::optional<std::string>& folder) {
  std::optional<fs::path> dir = data_dir_;
  if (!dir) {
    // A host made without a data folder still looks in the application's own one, as install.json
    // may have been written there.
    if (auto own = app::app_data_dir()) dir = *own;
  }
  if (!dir) return false;
  const auto written = install_config::read_install_config(*dir);
  if (!written) return false;
  // An entry staged by a launcher that kept no folder with it: install.json is the run's or older.
  if (!folder) return true;
  // Compares text with text: the executable expected in that folder is put through the same path
  // form before the comparison. An install.json naming a game elsewhere therefore does not count
  // for this run.
  return *written == app::path_text(install_config::game_exe_in_root(platform::utf8_path(*folder)));
}

void LauncherInstallHost::settle_staged_history() {
  auto& history = downloads_->history();
  if (!history.staged(kHistoryTag)) return;
  // Ended only when install.json was written too: a kill between the removal of the pending
  // record and that write left a game nobody locates, which the panel installs again.
  const bool ended = !load_state() && install_config_names(history.staged_folder(kHistoryTag));
  // For example, a pending record still on disk gives false even if install.json names the folder,
  // because that run is not over. With the record gone and the folder named, the entry is kept as
  // ended.
  history.settle(kHistoryTag, ended);
}

// None removes the file. Failures of the removal and of the write are both dropped, so a caller
// cannot learn from this call whether the record reached the disk.
void write_pending_install(const fs::path& data_dir, const std::optional<PendingInstall>& pending) {
  const app::JsonFileStore store(data_dir);
  if (!pending) {
    (void)store.remove(kBaseInstallFile);
    return;
  }
  (void)app::write_json_file(store, kBaseInstallFile, *pending);
}

void LauncherInstallHost::save_state(const std::optional<PendingInstall>& pending) {
  if (data_dir_) write_pending_install(*data_dir_, pending);
}

std::optional<PendingInstall> LauncherInstallHost::load_state() {
  if (!data_dir_) return std::nullopt;
  return read_pending_install(*data_dir_);
}

}  // namespace qlm::install
