#pragma once
// Other launcher processes (on Linux those of this user), found in the system's process list, and
// closing them before an update.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/coded_error.hpp"

namespace qlm::app {

// Processes whose executable's file name equals `file_name` (ASCII case ignored; on Linux only
// this user's), in the system's order; none when the processes cannot be listed.
std::optional<std::vector<pid_t>> find_processes_by_file_name(const std::string& file_name);

class InstanceProcess {
 public:
  enum class Open { found, gone, refused };
  static std::pair<Open, std::optional<InstanceProcess>> open(pid_t pid);
  InstanceProcess(InstanceProcess&& other) noexcept;
  InstanceProcess& operator=(InstanceProcess&&) = delete;
  ~InstanceProcess();

  pid_t pid() const { return pid_; }
  std::optional<std::filesystem::path> image_path() const;
  // Asks the process to close (SIGTERM on Linux, a close message to each of its top-level
  // windows on Windows); true when a request was delivered.
  bool close_windows() const;
  bool wait_for_exit(std::chrono::milliseconds limit) const;

 private:
  // The handle is a pidfd on Linux and a process HANDLE on Windows.
  InstanceProcess(pid_t pid, std::intptr_t handle) : pid_(pid), handle_(handle) {}
  pid_t pid_;
  std::intptr_t handle_;
};

// Closes every other process of `executable` (same full path, same user) and waits `wait` for
// each; the number closed, or CORE_APP_UPDATE_INSTANCE_LOCKED.
std::expected<std::uint32_t, CodedError> close_other_instances(const std::filesystem::path& executable, pid_t self,
                                                               std::chrono::milliseconds wait);

// The same for the running launcher, with 10 s per process.
std::expected<std::uint32_t, CodedError> close_other_launcher_instances();

}  // namespace qlm::app
