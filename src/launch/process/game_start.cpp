#include "launch/process/game_start.hpp"

#include "app/coded_error.hpp"
#include "app/launch_flags.hpp"
#include "launch/codes/launch_codes.hpp"
#include "launch/foreground/foreground.hpp"
#include "launch/game_settings/settings_files.hpp"
#include "launch/game_settings/user_settings.hpp"
#include "launch/graphics/display_choice.hpp"
#include "launch/process/command_line.hpp"
#include "launch/process/game_jobs.hpp"
#include "launch/process/game_watcher.hpp"
#include "launch/process/running_game.hpp"
#include "platform/settings/game_start_settings.hpp"
#include "platform/utf8_path.hpp"
#include "servers/server_address.hpp"

namespace qlm::launch {
namespace {

// Held from the start of one direct start to its answer.
class StartFlag {
 public:
  bool take() {
    bool expected = false;
    taken_ = direct_start_in_progress().compare_exchange_strong(expected, true);
    return taken_;
  }
  ~StartFlag() {
    if (taken_) direct_start_in_progress().exchange(false);
  }

 private:
  bool taken_ = false;
};

class SessionLog {
 public:
  explicit SessionLog(std::filesystem::path folder) : folder_(std::move(folder)) {}
  void line(std::string_view text) const { (void)append_session_log(folder_, text); }

 private:
  std::filesystem::path folder_;
};

std::unexpected<app::CodedError> code(std::string_view c) { return std::unexpected(app::CodedError(c)); }

void write_display_mode(const SessionLog& log) {
  const auto file = game_config_paths(ConfigKind::game_user_settings);
  if (!file) {
    log.line(std::string("warning: display mode not set, launching anyway: ") +
             std::string(classify_launch_code("LOCALAPPDATA is not set")));
    return;
  }
  auto written = write_display_mode_ini(*file, display_mode_digit(read_display_choice()));
  if (!written) {
    log.line(std::string("warning: display mode not set, launching anyway: ") +
             std::string(classify_launch_code(written.error().code())));
  } else {
    log.line(*written ? "display mode: settings file updated" : "display mode: settings file already set");
  }
}

}  // namespace

std::vector<std::string> game_arguments(std::string_view account_id, std::string_view exchange_code,
                                        std::string_view display_name) {
  const auto settings = platform::game_start_settings();
  const std::string id(account_id);
  return {"-DisableEOS",
          "-EpicPortal",
          "-AUTH_TYPE=exchangecode",
          "-AUTH_LOGIN=" + id,
          "-AUTH_PASSWORD=" + std::string(exchange_code),
          "-epicapp=Morrow",
          "-epicenv=Prod",
          "-epicusername=" + std::string(display_name),
          "-epicuserid=" + id,
          "-epicaccountid=" + id,
          "-epicsandboxid=" + settings.eos_sandbox_id,
          "-epicdeploymentid=" + settings.eos_deployment_id};
}

[[nodiscard]] std::expected<void, app::CodedError> start_game_process(GameStartRequest request) {
  StartFlag flag;
  if (!flag.take()) return code("CORE_LAUNCH_ALREADY_PREPARING");
  const SessionLog log(request.session_folder);

  if (!request.game_exe.has_parent_path() || request.game_exe.parent_path().empty())
    return code("CORE_LAUNCH_INVALID_INSTALL_PATH");
  const auto game_folder = request.game_exe.parent_path();
  const auto started = std::chrono::system_clock::now();

  auto arguments = game_arguments(request.account_id, request.exchange_code.reveal(), request.display_name);
  auto line = build_game_command_line(platform::path_utf8(request.game_exe), arguments);
  for (auto& a : arguments) platform::wipe_string(a);
  if (!line) {
    log.line("game arguments rejected: a value the command line cannot carry");
    return code(kGameArgumentInvalid);
  }

  const auto& env = request.environment;
  std::optional<std::string_view> refused;
  if (env.runtime_profile != "development" && env.runtime_profile != "production") {
    refused = "CORE_LAUNCH_INVALID_PROFILE";
  } else if (env.backend_base) {
    auto normal = servers::normalize_server_address(*env.backend_base);
    if (!normal || *normal != *env.backend_base) refused = "CORE_LAUNCH_INVALID_ADDRESS";
  }
  if (refused) {
    log.line("game environment rejected: " + std::string(*refused));
    return code(*refused);
  }
  // The block may carry the voice service's client secret: every copy is wiped after the start.
  auto block = game_environment_block(request.inherited_environment, env);

  write_display_mode(log);

  if (app::launcher_closing()) {
    log.line("launcher closing: the game was not started");
    return code("CORE_LAUNCH_LAUNCHER_CLOSING");
  }
  if (app::launcher_update_installing().load()) {
    log.line("launcher update installing: the game was not started");
    return code("CORE_LAUNCH_UPDATE_INSTALLING");
  }

  auto started_child = [&]() -> std::expected<platform::StartedChild, platform::StartFailure> {
    // The executable as the caller verified and holds it, else opened here once and never
    // through a link: the start runs exactly this file.
    auto exe = request.verified_exe_fd != platform::kNoFile
                   ? platform::duplicate_native_file(request.verified_exe_fd)
                   : platform::open_program_file(request.game_exe, platform::LastLink::refuse);
    if (!exe)
      return std::unexpected(
          platform::StartFailure{platform::StartFailure::Stage::create, exe.error().value()});
    platform::StartRequest start;
    start.executable_fd = exe->get();
    start.command_line = line->reveal();
    start.environment = std::move(block);
    start.working_folder = game_folder;
    start.mitigations = request.mitigations;
    start.as_desktop_start = true;
    auto result = platform::start_suspended(start);
    exe->reset();
    for (auto& entry : start.environment) platform::wipe_string(entry);
    return result;
  }();
  line->clear();
  const auto creation_failed = [&](int error) {
    log.line("CreateProcess failed (error " + std::to_string(static_cast<unsigned>(error)) + ")");
    app::log_core_error("CORE_LAUNCH_START_FAILED", std::to_string(static_cast<unsigned>(error)));
    return code("CORE_LAUNCH_START_FAILED");
  };
  // A mitigation that cannot be applied stops the start: the game never runs without them.
  if (!started_child) return creation_failed(started_child.error().error);
  platform::ChildProcess child = std::move(started_child->process);
  const auto pid = static_cast<std::uint32_t>(child.pid());

  auto resumed = bind_and_resume(child, bind_game_job, request.before_resume,
                                 [&] { hand_over_foreground(request.app, child.native_handle(), pid); });
  if (!resumed) {
    using Step = SuspendedStartFailure::Step;
    const auto& failure = resumed.error();
    switch (failure.step) {
      case Step::bind:
        log.line("process protection failed: " + std::string(classify_launch_code(failure.refusal->code())));
        return std::unexpected(*failure.refusal);
      case Step::check:
        log.line("the checked files changed before the start: " +
                 std::string(classify_launch_code(failure.refusal->code())));
        return std::unexpected(*failure.refusal);
      case Step::exec:
        return creation_failed(failure.error);
      case Step::resume:
        break;
    }
    const auto error = std::to_string(static_cast<unsigned>(failure.error));
    log.line("process resume failed (error " + error + ")");
    app::log_core_error("CORE_LAUNCH_RESUME_FAILED", error);
    return code("CORE_LAUNCH_RESUME_FAILED");
  }

  log.line("process created (pid " + std::to_string(pid) + ")");
  set_session_log_path(request.session_folder);
  set_running_game_server(env.server_id);
  running_game_pid().store(pid);

  if (auto early = child.wait_for(kCrashCheck)) {
    if (clear_running_game_pid(pid)) set_running_game_server(std::nullopt);
    log.line("exited immediately (code " + std::to_string(*early) + ")");
    set_session_log_path(std::nullopt);
    finish_session_record(request.record, *early, request.session_folder, game_folder, started);
    return std::unexpected(
        app::CodedError("CORE_LAUNCH_EXITED_IMMEDIATELY", {{"code", std::to_string(*early)}}));
  }
  log.line("post-spawn crash check passed; monitoring in background");
  (void)start_game_watcher(WatchedGame{request.session_folder, game_folder, request.app, std::move(child),
                                       pid, std::move(request.record), started});
  return {};
}

}  // namespace qlm::launch
