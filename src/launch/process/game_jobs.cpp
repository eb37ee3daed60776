#include "launch/process/game_jobs.hpp"

#include <cerrno>
#include <memory>
#include <mutex>
#include <vector>

#include "app/coded_error.hpp"
#include "platform/process_job.hpp"

namespace qlm::launch {
namespace {

struct GameJobs {
  std::mutex lock;  // held for the whole of each operation, so two binds never make two jobs
  std::vector<std::unique_ptr<platform::ProcessJob>> jobs;
};

GameJobs& game_jobs() {
  static GameJobs* jobs = new GameJobs();  // lives to the end of the process, as its jobs do
  return *jobs;
}

std::unexpected<app::CodedError> os_failure(std::string_view code, int error) {
  return std::unexpected(app::core_error_with_detail(code, {}, error));
}

bool access_denied(int error) { return error == EACCES || error == EPERM; }

}  // namespace

[[nodiscard]] std::expected<void, app::CodedError> bind_game_job(const platform::ChildProcess* child) {
  if (!child || child->pid() <= 0) return std::unexpected(app::CodedError("CORE_PROTECT_INVALID_GAME"));
  auto& all = game_jobs();
  std::lock_guard lock(all.lock);
  for (auto& job : all.jobs) {
    auto assigned = job->assign(*child);
    if (assigned) return {};
    if (!access_denied(assigned.error())) return os_failure("CORE_PROTECT_BIND", assigned.error());
  }
  if (all.jobs.size() >= kMaxGameJobs) return os_failure("CORE_PROTECT_BIND", EACCES);
  auto made = platform::ProcessJob::create();
  if (!made) return os_failure("CORE_PROTECT_CREATE_JOB", made.error());
  auto job = std::make_unique<platform::ProcessJob>(std::move(*made));
  if (auto assigned = job->assign(*child); !assigned)
    return os_failure("CORE_PROTECT_BIND", assigned.error());
  all.jobs.push_back(std::move(job));
  return {};
}

[[nodiscard]] std::expected<void, app::CodedError> terminate_game_jobs(std::uint32_t exit_code) {
  auto& all = game_jobs();
  std::lock_guard lock(all.lock);
  int last_error = 0;
  for (auto& job : all.jobs)
    if (auto ended = job->terminate(exit_code); !ended) last_error = ended.error();
  if (last_error != 0) return os_failure("CORE_PROTECT_TERMINATE", last_error);
  return {};
}

bool job_has_active_processes() {
  auto& all = game_jobs();
  std::lock_guard lock(all.lock);
  for (auto& job : all.jobs) {
    auto active = job->active_processes();
    if (!active || *active != 0) return true;
  }
  return false;
}

[[nodiscard]] std::expected<void, SuspendedStartFailure> bind_and_resume(
    platform::ChildProcess& child,
    const std::function<std::expected<void, app::CodedError>(const platform::ChildProcess*)>& bind,
    const std::function<std::expected<void, app::CodedError>()>& check, const std::function<void()>& then) {
  using Step = SuspendedStartFailure::Step;
  auto end_child = [&](std::uint32_t exit_code, Step step, std::optional<app::CodedError> refusal) {
    (void)child.terminate(exit_code);
    (void)child.wait();
    return std::unexpected(SuspendedStartFailure{step, std::move(refusal), 0});
  };
  if (bind)
    if (auto bound = bind(&child); !bound)
      return end_child(kBindFailedExitCode, Step::bind, std::move(bound.error()));
  if (check)
    if (auto checked = check(); !checked)
      return end_child(kBindFailedExitCode, Step::check, std::move(checked.error()));
  if (then) then();
  if (auto resumed = child.resume(); !resumed) {
    if (resumed.error().exec_failed)
      return std::unexpected(SuspendedStartFailure{Step::exec, {}, resumed.error().error});
    auto failure = end_child(kResumeFailedExitCode, Step::resume, {});
    failure.error().error = resumed.error().error;
    return failure;
  }
  return {};
}

}  // namespace qlm::launch
