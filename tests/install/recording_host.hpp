/*
 * Answers a BaseInstallJob's calls from public fields that a test sets, and keeps what the job
 * reports for the test to read. One mutex covers the source, the free space and the records, while
 * the switches and counters are atomics, so a test can change them during a run. Pending state and
 * the finished install go through the real file functions, so a new host over the same data folder
 * can continue an earlier host's install.
 */
#pragma once
// A base-install host for tests and their child processes: the file source it is given,
// base-install.json and install.json in its data folder, the real folder trust step, and a
// record of the progress it was sent and the completions.
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "install/base/base_install_host.hpp"
#include "install/base/launcher_install_host.hpp"
#include "install_config/install_config.hpp"

namespace qlm::test {

// Set source, or source_error, before the job starts: file_source hands out whatever is there, a
// null pointer included.
class RecordingHost final : public install::BaseInstallHost {
 public:
  // Gives the gate back when destroyed, on whichever path the holder leaves. It refers to the
  // host's own flag, so the host must outlive it.
  class Guard final : public install::GateGuard {
   public:
    explicit Guard(std::atomic<bool>& taken) : taken_(taken) {}
    ~Guard() override { taken_ = false; }

   private:
    std::atomic<bool>& taken_;
  };

  explicit RecordingHost(std::filesystem::path data) : data_(std::move(data)) {}

  std::expected<install::FileSourceGrant, app::CodedError> file_source() override {
    std::lock_guard lock(mutex_);
    // An error that is set wins over the source, so a case can make the grant fail without
    // clearing source.
    if (source_error) return std::unexpected(*source_error);
    return install::FileSourceGrant{source, "127.0.0.1"};
  }
  std::optional<std::uint64_t> free_space(const std::filesystem::path&) override {
    ++free_space_queries;
    std::lock_guard lock(mutex_);
    return free;
  }
  std::optional<app::CodedError> ensure_folder_trust(const std::filesystem::path& folder,
                                                     bool fresh) override {
    return install::ensure_install_folder_trust(folder, fresh);
  }
  std::unique_ptr<install::GateGuard> take_change_gate() override {
    // The exchange reads and sets the flag in one step, so of two callers at once only one gets a
    // guard. The other gets null straight away instead of waiting.
    if (gate_taken.exchange(true)) return nullptr;
    return std::make_unique<Guard>(gate_taken);
  }
  bool game_busy() override { return busy; }
  std::uint64_t speed_limit() override { return limit; }
  bool queue_turn() override { return turn; }
  void emit_progress(const std::optional<install::BaseInstallProgress>& progress) override {
    std::lock_guard lock(mutex_);
    events.push_back(progress);
  }
  std::optional<app::CodedError> on_done(install::InstallMode mode, const std::filesystem::path& folder,
                                         std::uint64_t files, std::uint64_t bytes) override {
    // Runs before the lock is taken, because the mutex is not recursive and a callback that calls
    // recorded() would otherwise deadlock.
    if (during_done) during_done();
    std::lock_guard lock(mutex_);
    // Recorded before install.json is written, so a completion whose write fails still appears in
    // done_calls.
    done_calls.push_back({mode, folder, files, bytes});
    auto written = install_config::write_install_config_in(data_, install_config::game_exe_in_root(folder));
    if (!written) return written.error();
    return std::nullopt;
  }
  void save_state(const std::optional<install::PendingInstall>& pending) override {
    install::write_pending_install(data_, pending);
  }
  std::optional<install::PendingInstall> load_state() override {
    return install::read_pending_install(data_);
  }

  struct Done {
    install::InstallMode mode;
    std::filesystem::path folder;
    std::uint64_t files, bytes;
  };
  // Returns a copy made under the lock, so the caller can walk it while the job goes on adding
  // events.
  std::vector<std::optional<install::BaseInstallProgress>> recorded() {
    std::lock_guard lock(mutex_);
    return events;
  }

  std::mutex mutex_;
  std::function<void()> during_done;  // runs at the start of each completion
  std::shared_ptr<files::FileSource> source;
  std::optional<app::CodedError> source_error;
  std::optional<std::uint64_t> free;
  std::atomic<int> free_space_queries{0};
  std::atomic<bool> busy{false}, turn{true}, gate_taken{false};
  std::atomic<std::uint64_t> limit{0};
  std::vector<std::optional<install::BaseInstallProgress>> events;
  std::vector<Done> done_calls;

 private:
  std::filesystem::path data_;
};

}  // namespace qlm::test
