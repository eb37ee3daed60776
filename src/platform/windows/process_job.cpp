#include "platform/process_job.hpp"

#include <windows.h>

#include <cerrno>

namespace qlm::platform {
namespace {

HANDLE as_handle(NativeFile file) { return reinterpret_cast<HANDLE>(file); }

}  // namespace

std::expected<ProcessJob, int> ProcessJob::create() {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return std::unexpected(static_cast<int>(GetLastError()));
  // The one limit: the job's processes end with its last handle, the launcher's own.
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    const DWORD error = GetLastError();
    CloseHandle(job);
    return std::unexpected(static_cast<int>(error));
  }
  ProcessJob made(std::nullopt);
  made.job_ = reinterpret_cast<NativeFile>(job);
  return made;
}

ProcessJob::ProcessJob(ProcessJob&& other) noexcept
    : members_(std::move(other.members_)),
      cgroup_(std::move(other.cgroup_)),
      job_(std::exchange(other.job_, kNoFile)) {}

ProcessJob::~ProcessJob() { close_native_file(job_); }

std::expected<void, int> ProcessJob::assign(const ChildProcess& child) {
  if (AssignProcessToJobObject(as_handle(job_), reinterpret_cast<HANDLE>(child.native_handle()))) return {};
  const DWORD error = GetLastError();
  return std::unexpected(error == ERROR_ACCESS_DENIED ? EACCES : static_cast<int>(error));
}

std::expected<void, int> ProcessJob::terminate(std::uint32_t exit_code) {
  if (!TerminateJobObject(as_handle(job_), exit_code))
    return std::unexpected(static_cast<int>(GetLastError()));
  return {};
}

std::expected<std::uint32_t, int> ProcessJob::active_processes() {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
  if (!QueryInformationJobObject(as_handle(job_), JobObjectBasicAccountingInformation, &accounting,
                                 sizeof accounting, nullptr)) {
    return std::unexpected(static_cast<int>(GetLastError()));
  }
  return static_cast<std::uint32_t>(accounting.ActiveProcesses);
}

std::optional<std::filesystem::path> job_cgroup_parent() { return std::nullopt; }

}  // namespace qlm::platform
