/*
 * Presents the one install job to the download queue as two items, one for each mode, and wires
 * host, job and items together at start-up. An item compares its mode with that of the current run
 * or, when the job is idle, with that of the pending record, so a run or record shows up under one
 * item and not the other. Resume, pause and cancel are passed on to the job, which holds all the
 * run state. Calls that need the job lock the weak pointer first.
 */
#include "install/base/base_install_items.hpp"

#include <algorithm>

#include "app/app_data_dir.hpp"
#include "install/base/launcher_install_host.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::install {
namespace {

using downloads::DownloadSnapshot;
using downloads::DownloadState;
using downloads::ItemResult;

// Failure codes that reach the queue unchanged as an item's reason; snapshot() replaces a code
// outside this list with CORE_GAME_INSTALL_TASK_FAILED.
constexpr std::array<std::string_view, 8> kShownReasons{
    "CORE_GAME_INSTALL_NETWORK",      "CORE_GAME_INSTALL_SIGN_IN",         "CORE_GAME_INSTALL_REFUSED",
    "CORE_GAME_INSTALL_LIMITED",      "CORE_GAME_INSTALL_NO_SPACE",        "CORE_GAME_INSTALL_STILL_BAD",
    "CORE_GAME_INSTALL_WRITE_FAILED", "CORE_GAME_INSTALL_FOLDER_UNTRUSTED"};

std::uint8_t percent(std::uint64_t done, std::uint64_t total) {
  if (total == 0) return 0;
  // Widened to 128 bits because done * 100 can overflow 64. The clamp keeps the result at 100 or
  // below, and the division rounds down: 5 of 8 bytes gives 500 / 8 = 62.
  const auto d = static_cast<unsigned __int128>(std::min(done, total));
  return static_cast<std::uint8_t>(d * 100 / total);
}

std::unexpected<app::CodedError> unknown() {
  return std::unexpected(app::CodedError(downloads::kUnknownItem));
}

}  // namespace

downloads::DownloadItemInfo BaseInstallItem::item_info() const {
  return {"gravewind", repair_ ? downloads::OperationKind::repair : downloads::OperationKind::install};
}

std::optional<DownloadSnapshot> BaseInstallItem::snapshot() {
  auto job = job_.lock();
  if (!job) return std::nullopt;
  if (const auto running = job->running_mode()) {
    if (*running != mode()) return std::nullopt;
    const auto p = job->base_install_snapshot();
    if (!p) return std::nullopt;
    const bool downloading = p->phase == InstallPhase::downloading;
    // Downloading is measured in downloaded bytes, the other phases in hashed bytes, so the
    // figures and the percentage can fall back when the phase changes.
    const std::uint64_t done = downloading ? p->download_done : p->hash_done;
    const std::uint64_t total = downloading ? p->download_total : p->hash_total;
    DownloadSnapshot s;
    s.version = std::string(kBaseVersion);
    s.done_bytes = done;
    s.total_bytes = total;
    // False once a pause or cancel has been asked for, because the job then reports pausing.
    s.pausable = p->state == InstallState::running;
    s.mandatory = true;
    s.auto_start = false;
    s.state = downloading ? DownloadState::downloading : DownloadState::installing;
    s.install_percent = percent(done, total);
    return s;
  }
  // With no run, the pending record decides: one of the other mode, or without a folder, leaves
  // this item hidden.
  const auto pending = job->host().load_state();
  if (!pending || pending->mode != mode() || pending->game_dir.empty()) return std::nullopt;
  auto failure = job->last_base_install_failure();
  if (failure && failure->mode != mode()) failure.reset();
  // The job has no figures if, say, a run started since the check above; 0 of 0 then gives 0
  // percent.
  const auto figures = job->base_install_overview().value_or(std::pair<std::uint64_t, std::uint64_t>{0, 0});
  DownloadSnapshot s;
  s.version = std::string(kBaseVersion);
  s.done_bytes = figures.first;
  s.total_bytes = figures.second;
  if (failure) {
    const std::string code(failure->error.code());
    const bool shown = std::find(kShownReasons.begin(), kShownReasons.end(), code) != kShownReasons.end();
    s.reason = shown ? code : std::string("CORE_GAME_INSTALL_TASK_FAILED");
  }
  s.pausable = false;
  s.mandatory = true;
  s.auto_start = false;
  // A pending record with a known failure waits with its reason; without one, as after a pause or
  // a launcher restart, it counts as paused.
  s.state = failure ? DownloadState::waiting : DownloadState::paused;
  s.install_percent = percent(figures.first, figures.second);
  return s;
}

bool BaseInstallItem::is_running() {
  auto job = job_.lock();
  // An idle job gives an empty optional, which equals neither mode.
  return job && job->running_mode() == mode();
}

downloads::ByteCounters BaseInstallItem::byte_counters() {
  auto job = job_.lock();
  // The repair item counts nothing: the one job is counted once in the graph.
  if (!job || repair_) return {};
  return {job->counters().received.load(), job->counters().completed.load()};
}

ItemResult BaseInstallItem::resume() {
  auto job = job_.lock();
  if (!job) return unknown();
  if (const auto running = job->running_mode()) {
    // Resuming a run that is already going succeeds without doing anything.
    if (*running == mode()) return {};
    return std::unexpected(app::CodedError("CORE_GAME_INSTALL_NOTHING_TO_RESUME"));
  }
  const auto pending = job->host().load_state();
  if (!pending || pending->mode != mode())
    return std::unexpected(app::CodedError("CORE_GAME_INSTALL_NOTHING_TO_RESUME"));
  // The last argument marks a continuation, so a folder holding a partial install is accepted
  // although it is not empty.
  if (!job->start_base_install(repair_, platform::utf8_path(pending->game_dir), true))
    return std::unexpected(app::CodedError("CORE_GAME_INSTALL_TASK_FAILED"));
  return {};
}

ItemResult BaseInstallItem::pause() {
  auto job = job_.lock();
  if (!job) return unknown();
  (void)job->pause_base_install();
  return {};
}

ItemResult BaseInstallItem::cancel() {
  auto job = job_.lock();
  if (!job) return unknown();
  job->cancel_base_install();
  return {};
}

std::shared_ptr<BaseInstallJob> create_base_install_items(
    fw::App& app, std::shared_ptr<downloads::DownloadManager> downloads,
    std::optional<std::filesystem::path> data_dir, std::shared_ptr<platform::HttpClient> client) {
  if (!data_dir) {
    if (auto folder = app::app_data_dir()) data_dir = *folder;
  }
  auto host = std::make_shared<LauncherInstallHost>(app, downloads, data_dir, std::move(client));
  host->settle_staged_history();
  // The items hold the job weakly, so the process slot and the returned pointer are what keep it
  // alive between runs.
  auto job = std::make_shared<BaseInstallJob>(host);
  downloads->register_download_item(std::make_shared<BaseInstallItem>(job, false));
  downloads->register_download_item(std::make_shared<BaseInstallItem>(job, true));
  (void)set_base_install_job(job);
  return job;
}

}  // namespace qlm::install
