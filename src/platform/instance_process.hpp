#pragma once
// Other processes of a program: found in the system's process list by their program file's name,
// opened by id only when they may be asked to close (on Linux this user's; on Windows the same
// user and session, not above this one in integrity or elevation), asked to close and waited for.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/process_list.hpp"

namespace qlm::platform {

// Processes whose executable's file name equals `file_name` (ASCII case ignored; on Linux only
// this user's, named by their program file, and no game's keeper), in the system's order; none
// when the processes cannot be listed.
std::optional<std::vector<ProcessId>> find_processes_by_file_name(const std::string& file_name);

// Whether a process of the list can be another instance (the system's own filter of the above).
bool may_be_instance(const ListedProcess& process);

class InstanceProcess {
 public:
  enum class Open { found, gone, refused };
  static std::pair<Open, std::optional<InstanceProcess>> open(ProcessId pid);
  InstanceProcess(InstanceProcess&& other) noexcept;
  InstanceProcess& operator=(InstanceProcess&&) = delete;
  ~InstanceProcess();

  ProcessId pid() const { return pid_; }
  std::optional<std::filesystem::path> image_path() const;
  // Asks the process to close (SIGTERM on Linux, a close message to each of its top-level
  // windows on Windows); true when a request was delivered.
  bool close_windows() const;
  bool wait_for_exit(std::chrono::milliseconds limit) const;

 private:
  // The handle is a pidfd on Linux and a process HANDLE on Windows.
  InstanceProcess(ProcessId pid, std::intptr_t handle) : pid_(pid), handle_(handle) {}
  ProcessId pid_;
  std::intptr_t handle_;
};

}  // namespace qlm::platform
