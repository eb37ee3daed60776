/*
 * Takes the starter program from a path to a running child process. pin_starter checks the path,
 * opens the file and accepts it only if size and digest match a known build; the open file travels
 * in PinnedStarter to spawn_adapter_process, which starts it suspended, binds it to a job and
 * resumes it. wait_child_exit then collects the exit code. Refusals come back as AdapterError
 * codes, and details of failed starts go to the log.
 */
#include "play/adapter_process.hpp"

#include <algorithm>

#include "app/coded_error.hpp"
#include "install/game_files/game_files_check.hpp"
#include "launch/process/game_jobs.hpp"
#include "platform/child_environment.hpp"
#include "platform/utf8_path.hpp"

namespace qlm::play {
namespace {

namespace fs = std::filesystem;

// The pin's refusals of the starter program.
constexpr std::string_view kFileNotPlain = "CORE_GAME_FILE_NOT_PLAIN";
constexpr std::string_view kFileOtherPath = "CORE_GAME_FILE_OTHER_PATH";
constexpr std::string_view kFileNotLocal = "CORE_GAME_FILE_NOT_LOCAL";

// Changes ASCII letters only, whatever the locale, so the bytes of other UTF-8 characters pass
// through unchanged.
char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), ascii_upper);
  return out;
}

// Decodes two hex digits per byte, in either case: "1f" gives 1 * 16 + 15 = 31. A wrong length or
// a foreign character gives none.
std::optional<std::array<std::uint8_t, 32>> pin_digest(const std::string& hex) {
  if (hex.size() != 64) return std::nullopt;
  std::array<std::uint8_t, 32> out{};
  for (std::size_t i = 0; i < 32; ++i) {
    auto nibble = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    const int hi = nibble(hex[2 * i]), lo = nibble(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return out;
}

// The detail goes to the log only; the caller receives the bare code.
launch::AdapterError start_failed(std::string_view detail) {
  app::log_core_error(kStartFailed, detail);
  return launch::AdapterError::of(kStartFailed);
}

}  // namespace

std::optional<fs::path> check_starter_exe_path(const fs::path& path) {
  std::error_code ec;
  // Resolving fails for a path that does not exist, so a missing program ends here as none.
  const fs::path canonical = fs::canonical(path, ec);
  if (ec || !canonical.is_absolute()) return std::nullopt;
  // Two leading separators name a network share, or on Windows a device or verbatim path.
  const std::string text = platform::path_utf8(canonical);
  const auto separator = [](char c) {
    return c == '/' || c == static_cast<char>(fs::path::preferred_separator);
  };
  if (text.size() > 1 && separator(text[0]) && separator(text[1])) return std::nullopt;
  // The extension is taken after links are resolved, so a link named "a.exe" that leads to "b.txt"
  // is refused.
  if (upper(platform::path_utf8(canonical.extension())) != ".EXE") return std::nullopt;
  return canonical;
}

[[nodiscard]] std::expected<PinnedStarter, launch::AdapterError> pin_starter(
    const fs::path& program, const std::vector<launch::StarterPin>& pins) {
  const auto checked = check_starter_exe_path(program);
  if (!checked) {
    // The path check does not say why it failed, so the file is probed for a more precise code
    // before the general refusal.
    if (auto code = install::classify_game_file_open(program))
      return std::unexpected(launch::AdapterError::of(*code));
    return std::unexpected(launch::AdapterError::invalid());
  }
  auto pinned = platform::pin_game_exe(*checked);
  if (!pinned) {
    // Each refusal says what is wrong: repair cannot help a program on a network drive.
    switch (pinned.error().kind) {
      case platform::PinError::Kind::cannot_open:
        if (auto code = install::game_file_error_code(
                std::error_code(pinned.error().system_error, std::generic_category())))
          return std::unexpected(launch::AdapterError::of(*code));
        // An open error without a code of its own falls through to the general refusal below.
        break;
      case platform::PinError::Kind::not_plain:
        return std::unexpected(launch::AdapterError::of(kFileNotPlain));
      case platform::PinError::Kind::other_path:
        return std::unexpected(launch::AdapterError::of(kFileOtherPath));
      case platform::PinError::Kind::not_local:
        return std::unexpected(launch::AdapterError::of(kFileNotLocal));
    }
    return std::unexpected(launch::AdapterError::invalid());
  }
  // Size and digest are both read through the pinned file, not by path, so they describe the file
  // that will be started.
  const auto size = platform::native_file_size(pinned->fd());
  if (!size) return std::unexpected(start_failed("the starter program's size could not be read"));
  const auto digest = platform::check_pinned_game_exe(*pinned);
  if (!digest) return std::unexpected(start_failed("the starter program could not be read"));
  for (const auto& pin : pins)
    if (pin_digest(pin.sha256) == *digest && pin.size == *size)
      return PinnedStarter{*checked, std::move(*pinned)};
  return std::unexpected(launch::AdapterError::changed());
}

[[nodiscard]] std::expected<AdapterChild, launch::AdapterError> spawn_adapter_process(
    PinnedStarter starter, platform::SecretText command_line, const SpawnHooks& hooks) {
  platform::StartRequest request;
  request.environment = platform::child_environment(platform::launcher_environment());
  // A root folder is its own parent; in that case no working folder is set.
  if (starter.path.has_parent_path() && starter.path.parent_path() != starter.path)
    request.working_folder = starter.path.parent_path();
  request.capture_output = hooks.capture_output;

  // Asked before the process exists, so a refusal here leaves nothing to end or resume.
  if (hooks.hold_reason)
    if (auto reason = hooks.hold_reason()) return std::unexpected(launch::AdapterError::of(*reason));

  request.command_line = command_line.reveal();
  // The inner scope closes the pinned file as soon as the start returns, on success and on
  // failure.
  auto started = [&] {
    const platform::PinnedExe pin = std::move(starter.file);  // let go once the child has its own copy
    request.executable_fd = pin.fd();
    return platform::start_suspended(request);
  }();
  // The line holds the launch ticket: it is wiped whatever came of the start.
  request.command_line = {};
  command_line.clear();

  if (!started) {
    switch (started.error().stage) {
      case platform::StartFailure::Stage::pipe:
        return std::unexpected(start_failed("the standard output pipe could not be created"));
      case platform::StartFailure::Stage::attributes:
        return std::unexpected(start_failed("the process mitigation attribute list could not be built"));
      case platform::StartFailure::Stage::create:
        break;
    }
    // Reached for the create stage, the one whose system error number is worth logging.
    return std::unexpected(start_failed("CreateProcessW error " + std::to_string(started.error().error)));
  }
  platform::ChildProcess child = std::move(started->process);
  // Takes ownership of the read end before binding, so the early returns below release it as well.
  platform::UniqueFd output(started->output_fd);
  if (auto resumed = launch::bind_and_resume(child, hooks.bind_job); !resumed) {
    using Step = launch::SuspendedStartFailure::Step;
    switch (resumed.error().step) {
      case Step::bind:
      case Step::check:
        // The bind and check steps carry a refusal, which is passed on unchanged; the other steps
        // carry a system error number instead.
        return std::unexpected(launch::AdapterError::of(*resumed.error().refusal));
      case Step::exec:
        return std::unexpected(start_failed("CreateProcessW error " + std::to_string(resumed.error().error)));
      case Step::resume:
        break;
    }
    app::log_core_error(kResumeFailed, "ResumeThread error " + std::to_string(resumed.error().error));
    return std::unexpected(launch::AdapterError::of(kResumeFailed));
  }
  // Read before the child is moved into the result, because the moved-from object may no longer
  // know its pid.
  const auto pid = static_cast<std::uint32_t>(child.pid());
  return AdapterChild{std::move(child), pid, std::move(output)};
}

std::uint32_t wait_child_exit(AdapterChild& child) {
  // With captured output, the pipe has to be drained elsewhere during this wait: a child blocked
  // on a full pipe never exits. The read end is released only afterwards, so the child can write
  // until its end.
  const std::uint32_t code = child.process.wait();
  child.output.reset();
  return code;
}

}  // namespace qlm::play
