#pragma once
// The jobs every game process the launcher starts is bound to (at most four, kept for the life
// of the launcher), and the two questions the exit sequence and the running checks ask of them.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "app/coded_error.hpp"

#include "platform/child_process.hpp"

namespace qlm::launch {

inline constexpr std::size_t kMaxGameJobs = 4;
// The exit codes of a game program that the launcher ends because it could not finish its start.
inline constexpr std::uint32_t kBindFailedExitCode = 57857;    // 0xE201
inline constexpr std::uint32_t kResumeFailedExitCode = 57858;  // 0xE202

// Binds a child started suspended to an existing job, or to a new one. The code alone
// ("CORE_PROTECT_INVALID_GAME", "CORE_PROTECT_BIND", "CORE_PROTECT_CREATE_JOB",
// "CORE_PROTECT_CONFIGURE"); the system error is logged. The caller ends a child that failed.
[[nodiscard]] std::expected<void, app::CodedError> bind_game_job(const platform::ChildProcess* child);

// The steps after a game program was created suspended, the same for every start: bind it to its
// job (`bind`, none: no job), a last check (`check`, none: nothing to check), what the caller
// does just before (`then`), resume. A failure before the program runs ends the child with the
// exit code of its step and waits for it, so nothing is left half-started.
struct SuspendedStartFailure {
  enum class Step { bind, check, exec, resume };
  Step step = Step::bind;
  std::optional<app::CodedError> refusal;  // the refusal of the bind or the check
  int error = 0;                           // the system's error of the execution or the resume
};
[[nodiscard]] std::expected<void, SuspendedStartFailure> bind_and_resume(
    platform::ChildProcess& child,
    const std::function<std::expected<void, app::CodedError>(const platform::ChildProcess*)>& bind,
    const std::function<std::expected<void, app::CodedError>()>& check = {},
    const std::function<void()>& then = {});

// Ends every process of every job; "CORE_PROTECT_TERMINATE" (logged with the last error) when
// any job could not be ended. The jobs stay.
[[nodiscard]] std::expected<void, app::CodedError> terminate_game_jobs(std::uint32_t exit_code);

// Whether any job still has a live process (a job that cannot be asked counts as live).
bool job_has_active_processes();

}  // namespace qlm::launch
