#pragma once
// The system's processes as /proc shows them: those whose program file has a given name, with
// the full path of that file and their command line where they can be read.
#include <sys/types.h>

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qlm::platform {

// A process id as the system numbers its processes.
using ProcessId = pid_t;

struct ListedProcess {
  ProcessId pid = 0;
  std::optional<std::string> image_path;    // the program file's full path
  std::optional<std::string> command_line;  // the arguments joined by spaces, quoted where they hold one
};

// Live processes (ended ones are left out) whose program file name equals `file_name`, ASCII
// letters compared without case. The name comes from the program file where it can be read,
// else from the first argument. errno when /proc cannot be listed.
[[nodiscard]] std::expected<std::vector<ListedProcess>, int> list_processes_named(std::string_view file_name);

// The command line of a process (at most 64 KiB of it is read), none when it cannot be read or
// is empty.
std::optional<std::string> read_process_command_line(pid_t pid);

}  // namespace qlm::platform
