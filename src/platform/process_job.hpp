#pragma once
// A job: the set of processes that started as one game program and everything they started.
// On Windows it is a job object that ends every process in it when its last handle closes, so
// when the launcher ends. On Linux each bound child sits below its keeper (job_keeper.hpp), a
// subreaper that no process of the program's tree can leave, by a new session or group or an
// orphaned grandchild alike; ending the job is the keepers' work. Should a keeper be killed,
// the launcher (a subreaper too) gets what it kept and ends it (adopted_processes.hpp), signalling
// only its own children not yet reaped and a group one of them still holds. Where the launcher runs in a
// cgroup of its own below the system's root (a desktop session's scope), the job is also a child cgroup of
// it. Not thread-safe: the caller serialises its use.
#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/child_process.hpp"

namespace qlm::platform {

class ProcessJob {
 public:
  // A new, empty job; errno when its cgroup exists but cannot be made.
  [[nodiscard]] static std::expected<ProcessJob, int> create();
  ProcessJob(ProcessJob&& other) noexcept;
  ProcessJob& operator=(ProcessJob&&) = delete;
  ProcessJob(const ProcessJob&) = delete;
  ~ProcessJob();

  // Binds a child that was started suspended. EACCES / EPERM when the job refuses it (other
  // failures: errno on Linux, the system's error code on Windows).
  [[nodiscard]] std::expected<void, int> assign(const ChildProcess& child);
  // Ends every process of the job; children the launcher waits for then answer `exit_code`.
  // errno of the last failure, after trying every process.
  [[nodiscard]] std::expected<void, int> terminate(std::uint32_t exit_code);
  // The number of live processes of the job (a child not yet reaped counts), or errno.
  [[nodiscard]] std::expected<std::uint32_t, int> active_processes();

  bool uses_cgroup() const noexcept { return cgroup_.has_value(); }

 private:
  explicit ProcessJob(std::optional<std::filesystem::path> cgroup) : cgroup_(std::move(cgroup)) {}
  // A bound child's keeper, forgotten once it has ended (with it, all it kept).
  struct Member {
    pid_t program = 0;
    pid_t keeper = 0;
    int socket = -1;  // a copy of the child's keeper socket
    int pidfd = -1;   // the keeper's
  };
  void forget_ended();
  std::vector<Member> members_;
  std::optional<std::filesystem::path> cgroup_;
  NativeFile job_ = kNoFile;  // the job object (Windows)
};

// The cgroup folder under which jobs are made: the launcher's own cgroup (version 2) when it is
// not the hierarchy's root and can be written; none otherwise (jobs are then process groups only).
std::optional<std::filesystem::path> job_cgroup_parent();

}  // namespace qlm::platform
