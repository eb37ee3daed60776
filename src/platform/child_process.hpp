#pragma once
// Game programs started by the launcher: created suspended, then resumed. The Linux form of a
// suspended start is a forked child that puts itself into a process group of its own, applies
// its mitigations, stops itself (SIGSTOP) before it executes anything of the program, and runs
// the program from an already open file (fexecve) once it is resumed (SIGCONT); so a name
// swapped after the file was opened cannot change what runs, and the child can be bound to its
// job while nothing of the program has run. Its parent is a keeper process (job_keeper.hpp), a
// subreaper that ends the program and everything it started when the launcher ends, however it
// ends; the child's exit code comes through the keeper: the program's, or the code the launcher
// ended it with.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/plain_file.hpp"
#include "platform/unique_fd.hpp"

namespace qlm::platform {

// One process-wide setting the child gets before the program runs: on Linux a prctl option and
// its argument, which the child applies to itself; on Windows the process-creation mitigation
// policy's value (the option is not used), set through the process's attribute list. A setting
// that cannot be applied stops the start.
struct Mitigation {
  int option = 0;
  std::uint64_t value = 0;
};

// The fixed mitigations of a game program: on Linux no privileges gained through the programs it
// starts; on Windows data execution prevention, exception-chain protection, and no images from
// remote or low-integrity places, system folder first.
std::vector<Mitigation> default_mitigations();
// The game's own executable, started directly: on Windows data execution prevention and
// exception-chain protection only (the game loads its own images); on Linux the same as above.
std::vector<Mitigation> direct_start_mitigations();

// Opens a program to be started (StartRequest::executable): a plain file, held until the start;
// on Windows shared for reading only, so nobody can write, rename or delete it meanwhile. A link
// at the name is refused (too_many_symbolic_link_levels) or followed; a folder or another kind of
// file is permission_denied.
[[nodiscard]] std::expected<UniqueFd, std::error_code> open_program_file(const std::filesystem::path& path,
                                                                         LastLink links);

struct StartRequest {
  NativeFile executable_fd = kNoFile;  // an open, checked file; borrowed: the caller closes it
  std::string_view command_line;       // borrowed; the quoted line whose words become the program's arguments
  std::vector<std::string> environment;  // "NAME=VALUE", as the program receives them
  std::optional<std::filesystem::path> working_folder;
  // Standard output to a pipe read by the launcher. Either way standard input, standard error
  // (and without capture standard output) are /dev/null: nothing of the launcher is inherited.
  bool capture_output = false;
  std::vector<Mitigation> mitigations = default_mitigations();
  // The program and all it starts end with the launcher; false for a program that must be able
  // to outlive it (the installer, which may start the new launcher).
  bool ends_with_launcher = true;
  // The game started directly, as the desktop would start it: on Windows its parent process is
  // the desktop shell's (where one runs; else the launcher), and the system takes the program
  // from the command line's first word, which names the held file. Linux has no such parent.
  bool as_desktop_start = false;
};

struct StartFailure {
  enum class Stage : std::uint8_t {
    pipe,        // the output pipe or /dev/null could not be opened
    attributes,  // a mitigation could not be applied
    create,      // the command line does not split, the child could not be made or set up
  };
  Stage stage = Stage::create;
  int error = 0;  // errno (Linux), the system's error code (Windows)
};

struct ResumeFailure {
  bool exec_failed = false;  // resumed, but the program could not be executed (the child is gone)
  int error = 0;             // errno
};

struct StartedChild;
class ProcessJob;

// A started child. Move-only; dropping it closes its handles but does not end it (its keeper
// still ends it with the launcher): `wait` takes its exit code.
class ChildProcess {
 public:
  // Linux: a pidfd and the report pipe of the exec; Windows: the process and its main thread.
  ChildProcess(pid_t pid, NativeFile pidfd, NativeFile exec_report_fd) noexcept
      : pid_(pid), pidfd_(pidfd), exec_report_fd_(exec_report_fd) {}
  ChildProcess(ChildProcess&& other) noexcept
      : pid_(std::exchange(other.pid_, 0)),
        pidfd_(std::exchange(other.pidfd_, kNoFile)),
        exec_report_fd_(std::exchange(other.exec_report_fd_, kNoFile)),
        keeper_fd_(std::exchange(other.keeper_fd_, -1)),
        keeper_pidfd_(std::exchange(other.keeper_pidfd_, -1)),
        keeper_pid_(std::exchange(other.keeper_pid_, 0)),
        reaped_(std::exchange(other.reaped_, true)) {}
  ChildProcess& operator=(ChildProcess&&) = delete;
  ChildProcess(const ChildProcess&) = delete;
  ~ChildProcess();

  pid_t pid() const noexcept { return pid_; }

  // Lets the stopped child go on and waits until the program is executing (or failed to be).
  [[nodiscard]] std::expected<void, ResumeFailure> resume();
  // Kills the child (and only it); a later `wait` answers `exit_code`.
  [[nodiscard]] std::expected<void, int> terminate(std::uint32_t exit_code);
  // Waits without limit and reaps; the exit code: the program's own, the code it was ended
  // with by the launcher, 128 + the signal that ended it otherwise; 0 when it cannot be read.
  std::uint32_t wait();
  // The same, waiting at most `limit`; none while it still runs.
  std::optional<std::uint32_t> wait_for(std::chrono::milliseconds limit);
  // Whether it has ended, without reaping it (a second thread may watch while another waits).
  bool ended_within(std::chrono::milliseconds limit) const;
  // The system's handle of the process (a pidfd on Linux), for the job binding.
  NativeFile native_handle() const noexcept { return pidfd_; }

 private:
  friend std::expected<StartedChild, StartFailure> start_suspended(const StartRequest&);
  friend class ProcessJob;
  pid_t pid_;
  NativeFile pidfd_;
  NativeFile exec_report_fd_;
  // Linux only: the keeper (job_keeper.hpp).
  int keeper_fd_ = -1;     // the keeper's socket: its notes in, the word to end the job out
  int keeper_pidfd_ = -1;  // the keeper itself
  pid_t keeper_pid_ = 0;
  bool reaped_ = false;
};

struct StartedChild {
  ChildProcess process;
  NativeFile output_fd =
      kNoFile;  // the read end of standard output with capture; the caller owns and closes it
};

// Starts the program of `request` suspended. On failure nothing is left running.
[[nodiscard]] std::expected<StartedChild, StartFailure> start_suspended(const StartRequest& request);

// The arguments the program receives from a command line in the form the launcher builds:
// words separated by spaces, a double quote opening or closing a quoted stretch in which spaces
// belong to the word, every other character itself. None for an unbalanced quote.
std::optional<std::vector<std::string>> split_command_line(std::string_view line);

// Records that the launcher ends process `pid` itself with `exit_code` (a job's termination).
void note_launcher_exit_code(pid_t pid, std::uint32_t exit_code);

}  // namespace qlm::platform
