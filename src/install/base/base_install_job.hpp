#pragma once
// The one base install of the process: its state machine (running, pausing, paused, failed,
// done), the start with every refusal in its order, the "base-install" thread that runs one
// pass of the file work with a progress ticker, pause, cancel, the snapshot with its speed and
// the overview figures of a pending install. Everything outside the files it asks through its
// host.
#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "app/coded_error.hpp"
#include "files/download_control.hpp"
#include "install/base/base_install_host.hpp"
#include "install/base/install_folder_choice.hpp"
#include "install/base/base_install_records.hpp"
#include "install/base/base_install_workers.hpp"
#include "platform/folder_path.hpp"

namespace qlm::install {

inline constexpr std::chrono::milliseconds kProgressTick{500};
inline constexpr std::chrono::seconds kSpeedWindow{5};

// The failure of the last finished run: its mode and what the progress record's error shows.
struct BaseInstallFailure {
  InstallMode mode;
  app::CodedError error;
};

class BaseInstallJob : public std::enable_shared_from_this<BaseInstallJob> {
 public:
  using Monotonic = std::function<std::chrono::steady_clock::time_point()>;

  explicit BaseInstallJob(std::shared_ptr<BaseInstallHost> host,
                          Monotonic monotonic = std::chrono::steady_clock::now);

  // A coded error text for every refusal; the job is then left as it was.
  [[nodiscard]] std::expected<BaseInstallProgress, app::CodedError> start_base_install(
      bool repair, const platform::NormalFolder& folder, bool continuing);
  std::optional<BaseInstallProgress> pause_base_install();
  void cancel_base_install();
  std::optional<BaseInstallProgress> base_install_snapshot();
  // (done, total) bytes of the pending install while the job does not run.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> base_install_overview();
  // The record of the last finished run, only while the job does not run.
  std::optional<BaseInstallProgress> last_base_install_progress();
  // The last finished run's failure, only while the job does not run and that run failed.
  std::optional<BaseInstallFailure> last_base_install_failure();

  bool running();
  // No run's thread is left: the completion steps of the last run (install.json, the history,
  // base-install.json) and its last progress event are done. `running()` turns false before them.
  bool settled();
  // Whether it runs, and in which mode.
  std::optional<InstallMode> running_mode();

  BaseInstallHost& host() { return *host_; }
  // The player's pick for the next start (install_folders.hpp: suggested_install_folder).
  InstallFolderChoice& folder_choice() { return folder_choice_; }
  const BaseInstallCounters& counters() const { return counters_; }

 private:
  struct Running;  // what the thread carries
  void run_base_install(bool repair, platform::NormalFolder folder, const BaseFileList& list,
                        std::shared_ptr<files::FileSource> source, std::unique_ptr<GateGuard> gate);
  std::optional<BaseInstallProgress> snapshot_locked();

  const std::shared_ptr<BaseInstallHost> host_;
  const Monotonic monotonic_;
  files::DownloadControl control_;
  BaseInstallCounters counters_;
  StampCache stamps_;
  InstallFolderChoice folder_choice_;

  std::mutex mutex_;
  bool running_ = false;
  unsigned run_threads_ = 0;
  bool pausing_ = false;
  bool cancelling_ = false;
  bool repair_ = false;
  std::optional<platform::NormalFolder> folder_;
  std::string cdn_;
  std::deque<std::pair<std::chrono::steady_clock::time_point, std::uint64_t>> samples_;
  std::optional<BaseInstallProgress> last_;
  std::optional<app::CodedError> last_failure_;  // set exactly while last_ is a failed run
  struct OverviewCache {
    std::optional<std::string> game_dir;
    std::uint64_t present = 0;
    std::uint64_t total = 0;
  } overview_cache_;
  std::optional<std::chrono::steady_clock::time_point> limited_until_;
};

// The process's job, set once at start-up; none before that.
std::shared_ptr<BaseInstallJob> base_install_job();
// False when a job is already set (the new one is dropped).
bool set_base_install_job(std::shared_ptr<BaseInstallJob> job);
// Empties the slot (tests that build an application each).
void reset_base_install_job_for_tests();
// Whether the process's job exists and runs.
bool base_install_running();

// The failure code of a run outcome: CORE_GAME_INSTALL_NO_SPACE with its gigabyte details, and
// the others.
app::CodedError run_failure_code(const RunOutcome& outcome);

}  // namespace qlm::install
