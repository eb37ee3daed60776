/*
 * Declares the commands that install, repair and locate the game. The install commands work
 * through the shared base install job: they start it, pause it or read its progress, and they
 * answer on their own terms when there is no job. The folder chosen in the dialog is remembered on
 * that job and becomes the suggested folder, which both the overview and the next start use.
 * Picking an existing install follows another path: it resolves a server, validates the folder and
 * stores the executable. The slow steps run on the blocking pool, while pause, snapshot and first
 * run answer synchronously.
 */
#include "commands/install_commands.hpp"

#include <exception>

#include "app/app_data_dir.hpp"
#include "app/first_run_state.hpp"
#include "app/native_prompts.hpp"
#include "app/record_codec.hpp"
#include "app/record_shape.hpp"
#include "commands/server_commands.hpp"
#include "framework/app.hpp"
#include "install/base/base_install_job.hpp"
#include "install/first_run/first_run.hpp"
#include "install/install_folders.hpp"
#include "install_config/install_config.hpp"
#include "play/install_status.hpp"
#include "platform/ascii_case.hpp"
#include "platform/folder_path.hpp"
#include "platform/utf8_path.hpp"
#include "servers/change_gate.hpp"
#include "servers/server_resolution.hpp"

namespace qlm::install {

// The reply of game_install_overview.
struct InstallOverview {
  // Filled with the same figure as download_bytes, taken from base_download_bytes().
  std::uint64_t install_bytes = 0;
  std::uint64_t download_bytes = 0;
  InstallSpace default_folder;
  // Set only while a job exists, is not running and has a saved state to load; otherwise the reply
  // says null.
  std::optional<PendingInstallView> pending;
  // The job's snapshot, or empty when there is no job.
  std::optional<BaseInstallProgress> job;
};

}  // namespace qlm::install

// Ties the struct to its JSON keys; both the reply and the declared shape come from it. It must
// stand before the first use of the record below, and a new member of the struct needs a field
// here to reach the interface.
template <>
struct qlm::app::RecordForm<qlm::install::InstallOverview> {
  using O = qlm::install::InstallOverview;
  static constexpr std::string_view name = "InstallOverview";
  static constexpr bool strict = false;
  static constexpr auto fields = std::tuple{
      field("installBytes", &O::install_bytes),
      field("downloadBytes", &O::download_bytes),
      field("defaultFolder", &O::default_folder),
      field("pending", &O::pending),
      field("job", &O::job),
  };
};

namespace qlm::commands {
namespace {

namespace fs = std::filesystem;
using fw::Call;
using fw::CommandResult;
using fw::Json;
namespace r = fw::reply;
using install::BaseInstallJob;

// Abort answer of the overview, the status and pick_install_path, and the error when measuring the
// space of a chosen folder fails.
constexpr std::string_view kCheckTask = "CORE_INSTALL_CHECK_TASK";
// Besides being the abort answer of start, resume and repair, this is their error when there is no
// install job.
constexpr std::string_view kInstallTask = "CORE_GAME_INSTALL_TASK_FAILED";
constexpr std::string_view kPickerFailed = "CORE_INSTALL_PICKER_FAILED";
constexpr std::string_view kFolderNotLocal = "CORE_INSTALL_FOLDER_NOT_LOCAL";

[[nodiscard]] CommandResult fail(std::string_view text) { return std::unexpected(Json(std::string(text))); }
[[nodiscard]] CommandResult fail(const app::CodedError& e) { return std::unexpected(Json(e.text())); }

// Shared end of start, resume and repair: a refused start answers its code, an accepted one the
// first progress.
[[nodiscard]] CommandResult progress_reply(
    const std::expected<install::BaseInstallProgress, app::CodedError>& started) {
  if (!started) return fail(started.error());
  return record_reply(*started);
}
// Having no progress is an ordinary answer here, sent as null.
Json optional_progress(const std::optional<install::BaseInstallProgress>& progress) {
  return progress ? record_reply(*progress) : Json(nullptr);
}

// The folder dialog's step, starting at the folder the choice is about now: busy answered as it
// is, a failure of the dialog task logged and answered CORE_INSTALL_PICKER_FAILED, a pick that is
// no local folder the same.
[[nodiscard]] std::expected<std::optional<platform::NormalFolder>, app::CodedError> pick_folder(
    fw::App& app, std::string_view title_key, const fs::path& current) {
  // The result has three outcomes for the caller: an error, an empty optional when nothing was
  // picked, and a folder. Only the first is a failure.
  std::expected<app::PickedEntry, app::CodedError> picked;
  try {
    // The dialog uses the shared prompt slot. A busy slot comes back as an error value and leaves
    // unchanged below; only a thrown exception is turned into the picker error.
    picked = app::open_folder_dialog(app, title_key, app::native_prompt_slot(), current);
  } catch (const std::exception& e) {
    app::log_core_error(kPickerFailed, e.what());
    return std::unexpected(app::CodedError(kPickerFailed));
  }
  if (!picked) return std::unexpected(picked.error());
  if (!*picked) return std::optional<platform::NormalFolder>();
  const auto path = app::picked_entry_to_path(**picked);
  // The test for "//" is needed besides is_absolute(), because a network path such as //host/games
  // counts as absolute on Windows. C:games, a drive without a root, fails the absolute test.
  if (!path || !platform::utf8_path(*path).is_absolute() || path->starts_with("//")) {
    app::log_core_error(kPickerFailed, "the picked entry is no local folder");
    return std::unexpected(app::CodedError(kPickerFailed));
  }
  // Where the folder comes in, it takes its one form.
  return std::optional<platform::NormalFolder>(platform::utf8_path(*path));
}

// The game folder of a known executable (ROOT of ROOT/Morrow/Binaries/Win64/EXE, else the
// executable's own folder); empty when there is none.
fs::path game_root_of(const std::optional<fs::path>& exe) {
  // The empty path means there is no known folder for the dialog to start at.
  if (!exe) return {};
  fs::path folder = exe->parent_path();
  // Walks up from the inside out, ignoring case. D:/Games/Morrow/Binaries/Win64/EXE passes the
  // three names and gives D:/Games; D:/Old/EXE matches nothing and gives D:/Old.
  for (const char* inner : {"Win64", "Binaries", "Morrow"}) {
    // Stopping at the first mismatch keeps a folder that only shares a later name: for
    // D:/Morrow/EXE the loop ends at Win64 and the answer stays D:/Morrow, not D:/.
    if (!platform::ascii_iequals(platform::path_utf8(folder.filename()), inner)) break;
    folder = folder.parent_path();
  }
  return folder;
}

// Asks for the status afresh, so after a change it reflects what was just stored.
[[nodiscard]] CommandResult install_status_reply(const std::optional<std::string>& server_id) {
  auto status = play::server_install_status(server_id);
  if (!status) return fail(status.error());
  return record_reply(*status);
}

// Builder for the commands whose abort answer is a plain code. Synchronous commands are declared
// without it.
fw::CommandDecl async(std::string_view name, std::vector<fw::Param> params, fw::Body body,
                      std::string_view abort) {
  return {name, fw::CommandKind::async, std::move(params), std::move(body), Json(std::string(abort))};
}

// The steps each command runs off the main thread.

[[nodiscard]] CommandResult install_overview() {
  install::InstallOverview overview;
  overview.install_bytes = overview.download_bytes = install::base_download_bytes();
  auto job = install::base_install_job();
  if (job) {
    // The saved state is read only while the job is idle. During a run, the job's snapshot tells
    // the interface what is going on.
    if (!job->running()) {
      if (auto pending = job->host().load_state()) {
        // When the job has no figures, the pending install is still shown, with 0 for both
        // numbers.
        const auto figures =
            job->base_install_overview().value_or(std::pair<std::uint64_t, std::uint64_t>{0, 0});
        overview.pending =
            install::PendingInstallView{pending->game_dir, pending->mode, figures.first, figures.second};
      }
    }
    overview.job = job->base_install_snapshot();
  }
  // Uses the same suggestion as start_install, so the folder and space shown are those a start
  // would use. It also works without a job.
  overview.default_folder = install::check_install_space(install::suggested_install_folder(job));
  return record_reply(overview);
}

// Checks the pick, remembers it for the next start and answers the space at the target. Closing
// the dialog without a pick answers null and changes nothing.
[[nodiscard]] CommandResult choose_install_folder(fw::App& app) {
  const auto job = install::base_install_job();
  auto picked = pick_folder(app, "dialog.folder.installTitle", install::suggested_install_folder(job));
  if (!picked) return fail(picked.error());
  if (!*picked) return Json(nullptr);
  // A folder the game could never be started from is refused before anything
  // is downloaded into it; the earlier choice stays.
  if (install::on_drive_games_never_start_from(**picked)) return fail(kFolderNotLocal);
  // The target is derived from the pick and may differ from it, so the target is what gets
  // remembered and measured.
  const auto target = install::install_target_folder(**picked);
  // Without a job nothing could start from it: it is not kept.
  if (job) install::remember_install_folder(*job, target);
  // By now the choice is already kept. If the space check throws, the command fails but the next
  // start still goes to this folder.
  try {
    return record_reply(install::check_install_space(target));
  } catch (const std::exception&) {
    return fail(kCheckTask);
  }
}

[[nodiscard]] CommandResult start_install() {
  auto job = install::base_install_job();
  if (!job) return fail(kInstallTask);
  // Takes no folder from the interface: the target is the remembered or default suggestion, the
  // one the overview showed.
  const platform::NormalFolder target = install::suggested_install_folder(job);
  // True only when an idle job's saved state belongs to this very folder. With a saved state for
  // D:/A and a target of D:/B it stays false, and the start counts as a new install.
  bool continuing = false;
  if (!job->running()) {
    // "/a/b/" and "/a//b" are the same folder: compared in the one form.
    if (auto pending = job->host().load_state())
      continuing = platform::NormalFolder(platform::utf8_path(pending->game_dir)) == target;
  }
  // Called for a running job as well; the refusal is then up to start_base_install. The arguments
  // are repair, folder and continuing.
  auto started = job->start_base_install(false, target, continuing);
  // The choice is used up only by an accepted start. After a refusal it stays, so the user can try
  // again without picking the folder a second time.
  if (started) install::remember_install_folder(*job, std::nullopt);
  return progress_reply(started);
}

[[nodiscard]] CommandResult resume_install() {
  auto job = install::base_install_job();
  if (!job) return fail(kInstallTask);
  // While the job runs its saved state is not loaded, so a resume during a run is answered as
  // nothing to resume.
  const auto pending = job->running() ? std::nullopt : job->host().load_state();
  if (!pending) return fail("CORE_GAME_INSTALL_NOTHING_TO_RESUME");
  // Goes on in the saved folder and the saved mode, not in the suggested folder: an interrupted
  // repair resumes as a repair, any other mode as an install.
  return progress_reply(job->start_base_install(pending->mode == install::InstallMode::repair,
                                                platform::utf8_path(pending->game_dir), true));
}

[[nodiscard]] CommandResult repair_install() {
  auto job = install::base_install_job();
  if (!job) return fail(kInstallTask);
  auto data = app::app_data_dir();
  // A missing data folder and an unknown official game folder end in the same answer, which asks
  // for the game to be located first.
  const auto folder = data ? install::official_game_folder(*data) : std::nullopt;
  if (!folder) return fail("CORE_GAME_INSTALL_LOCATE_FIRST");
  // A repair always works on files already in place, so continuing is true.
  return progress_reply(job->start_base_install(true, *folder, true));
}

// Lets the user point a server at a game folder that already exists. The order matters: resolve
// the server, decide whose entry changes, check that a change is allowed, open the dialog,
// validate, store.
[[nodiscard]] CommandResult pick_install_path(fw::App& app, const std::optional<std::string>& server_id,
                                              bool own_folder) {
  auto data = app::app_data_dir();
  if (!data) return fail(data.error());
  auto resolved = servers::server_with_game_exe_in(*data, server_id);
  if (!resolved) return fail(resolved.error());
  // A realm that plays from the official install moves the official install.
  const bool shares_official = resolved->entry.kind == servers::ServerKind::ashveil_realm &&
                               !resolved->entry.game_exe_path && !own_folder;
  const std::string id = shares_official ? std::string(servers::kOfficialId) : resolved->entry.id;
  {
    // Asked before the dialog, so a change that isn't allowed is refused before the user goes
    // looking for a folder. The inner scope keeps the guard from being held while the dialog is
    // open.
    auto guard = servers::guard_server_change_if_selected(*data, id);
    if (!guard) return fail(guard.error());
  }  // given back before the dialog opens
  auto picked = pick_folder(app, "dialog.folder.locateTitle", game_root_of(resolved->game_exe));
  if (!picked) return fail(picked.error());
  if (*picked) {
    // The store gets the executable found by the validation, not the picked folder, so an invalid
    // folder leaves the stored entry untouched.
    auto exe = install_config::validate_game_folder(**picked);
    if (!exe) return fail(exe.error());
    if (auto stored = servers::store_chosen_game_folder(*data, id, *exe); !stored)
      return fail(stored.error());
  }
  // Answers for the server the caller named, even when the official entry was the one changed. It
  // is reached without a pick too and then reports the present state.
  return install_status_reply(server_id);
}

// The commands.

using BaseProgress = install::BaseInstallProgress;

fw::CommandDecl overview_command() {
  return async(
             "game_install_overview", {},
             [](Call& call) -> CommandResult { return call.blocking(install_overview); }, kCheckTask)
      .replies(app::shape_of<install::InstallOverview>())
      .fails({"CORE_INSTALL_CHECK_TASK"});
}

fw::CommandDecl choose_folder_command() {
  return async(
             "game_install_choose_folder", {},
             [](Call& call) -> CommandResult {
               // The app is taken out of the call here and captured by reference, so the blocking
               // step doesn't need the call.
               fw::App& app = call.app();
               return call.blocking([&app] { return choose_install_folder(app); });
             },
             kPickerFailed)
      .replies(r::nullable(app::shape_of<install::InstallSpace>()))
      .fails({"CORE_INSTALL_CHECK_TASK", "CORE_INSTALL_FOLDER_NOT_LOCAL", "CORE_INSTALL_PICKER_FAILED",
              "CORE_REALM_PROMPT_BUSY"});
}

// What a start of the base install refuses with (the job's checks, the queue's turn, the files'
// source and the folder's trust), and what a command adds before it.
std::vector<std::string_view> start_failures(std::vector<std::string_view> more = {}) {
  // Holds the codes shared by start, resume and repair. Repair's own
  // CORE_GAME_INSTALL_LOCATE_FIRST is already among them, so only resume passes an extra one.
  std::vector<std::string_view> codes{"CORE_DOWNLOAD_BUSY",
                                      "CORE_GAME_INSTALL_ACCESS_DENIED",
                                      "CORE_GAME_INSTALL_ALREADY_RUNNING",
                                      "CORE_GAME_INSTALL_CLOSE_GAME",
                                      "CORE_GAME_INSTALL_DRIVE_ROOT",
                                      "CORE_GAME_INSTALL_FOLDER_NOT_EMPTY",
                                      "CORE_GAME_INSTALL_FOLDER_UNTRUSTED",
                                      "CORE_GAME_INSTALL_LIMITED",
                                      "CORE_GAME_INSTALL_LOCATE_FIRST",
                                      "CORE_GAME_INSTALL_MANIFEST_DOWNLOAD",
                                      "CORE_GAME_INSTALL_MANIFEST_INTEGRITY",
                                      "CORE_GAME_INSTALL_NOT_WRITABLE",
                                      "CORE_GAME_INSTALL_SIGN_IN",
                                      "CORE_GAME_INSTALL_TASK_FAILED"};
  codes.insert(codes.end(), more.begin(), more.end());
  return codes;
}

fw::CommandDecl start_command() {
  return async(
             "game_install_start", {},
             [](Call& call) -> CommandResult { return call.blocking(start_install); }, kInstallTask)
      .replies(app::shape_of<BaseProgress>())
      .fails(start_failures());
}

fw::CommandDecl resume_command() {
  return async(
             "game_install_resume", {},
             [](Call& call) -> CommandResult { return call.blocking(resume_install); }, kInstallTask)
      .replies(app::shape_of<BaseProgress>())
      .fails(start_failures({"CORE_GAME_INSTALL_NOTHING_TO_RESUME"}));
}

fw::CommandDecl repair_command() {
  return async(
             "game_install_repair", {},
             [](Call& call) -> CommandResult { return call.blocking(repair_install); }, kInstallTask)
      .replies(app::shape_of<BaseProgress>())
      .fails(start_failures());
}

fw::CommandDecl pause_command() {
  return fw::CommandDecl{"game_install_pause",
                         fw::CommandKind::sync,
                         {},
                         [](Call&) -> CommandResult {
                           auto job = install::base_install_job();
                           // Without a job there is nothing to pause, which is answered with null
                           // rather than an error.
                           return job ? optional_progress(job->pause_base_install()) : Json(nullptr);
                         }}
      .replies(r::nullable(app::shape_of<BaseProgress>()))
      .fails({});
}

fw::CommandDecl snapshot_command() {
  return fw::CommandDecl{"game_install_snapshot",
                         fw::CommandKind::sync,
                         {},
                         [](Call&) -> CommandResult {
                           auto job = install::base_install_job();
                           return job ? optional_progress(job->base_install_snapshot()) : Json(nullptr);
                         },
                         nullptr,
                         {}}  // served, but granted to no window
      .replies(r::nullable(app::shape_of<BaseProgress>()))
      .fails({});
}

fw::CommandDecl pick_install_path_command() {
  return async(
             "pick_install_path", {fw::opt_text("serverId"), fw::opt_flag("ownFolder")},
             [](Call& call) -> CommandResult {
               fw::App& app = call.app();
               const auto server_id = call.opt_text("serverId");
               // A missing flag counts as false, so a realm without its own executable changes the
               // official install unless the caller asks otherwise.
               const bool own_folder = call.opt_flag("ownFolder").value_or(false);
               return call.blocking(
                   [&app, server_id, own_folder] { return pick_install_path(app, server_id, own_folder); });
             },
             kCheckTask)
      .replies(app::shape_of<play::InstallStatus>())
      .fails({"CORE_INSTALL_BINARIES_CORRUPT",
              "CORE_INSTALL_CHECK_TASK",
              "CORE_INSTALL_CLOSE_BEFORE_SERVERS",
              "CORE_INSTALL_CONFIG_FAILED",
              "CORE_INSTALL_EXE_NOT_FOUND",
              "CORE_INSTALL_FILE_MISSING",
              "CORE_INSTALL_FOLDER_IS_OFFICIAL",
              "CORE_INSTALL_FOLDER_MISSING",
              "CORE_INSTALL_INVALID_FILE_NAME",
              "CORE_INSTALL_PICKER_FAILED",
              "CORE_INSTALL_SAVED_FILE_NOT_EXE",
              "CORE_INSTALL_SELECT_EXE",
              "CORE_INSTALL_SELECT_FOLDER_NOT_FILE",
              "CORE_LAUNCH_INVALID_INSTALL_PATH",
              "CORE_REALM_PROMPT_BUSY",
              "CORE_SERVERS_FOLDER_SHARED",
              "CORE_SERVERS_NOT_IN_LIST",
              "CORE_SERVERS_OFFICIAL_FOLDER_LOCAL",
              "CORE_SERVERS_PREPARING_LAUNCH",
              "CORE_SERVERS_STORE_COMMIT",
              "CORE_SERVERS_STORE_DAMAGED",
              "CORE_SERVERS_STORE_ENCODE",
              "CORE_SERVERS_STORE_READ",
              "CORE_SERVERS_STORE_SAVE",
              "CORE_SERVERS_WARNING_BEFORE_PLAY",
              "CORE_VERIFY_FILE_IDENTITY",
              "CORE_VERIFY_INSPECT_FILE",
              "CORE_VERIFY_INSPECT_PATH",
              "CORE_VERIFY_NOT_REGULAR",
              "CORE_VERIFY_READ_FILE",
              "CORE_VERIFY_REPARSE_POINT"});
}

fw::CommandDecl install_status_command() {
  return async(
             "get_install_status", {fw::opt_text("serverId")},
             [](Call& call) -> CommandResult {
               // Only the id is captured, and it may be absent; the optional is handed on as it
               // is.
               return call.blocking(
                   [server_id = call.opt_text("serverId")] { return install_status_reply(server_id); });
             },
             kCheckTask)
      .replies(app::shape_of<play::InstallStatus>())
      .fails({"CORE_INSTALL_BINARIES_CORRUPT", "CORE_INSTALL_CHECK_TASK", "CORE_INSTALL_CONFIG_FAILED",
              "CORE_INSTALL_FOLDER_IS_OFFICIAL", "CORE_INSTALL_SAVED_FILE_NOT_EXE",
              "CORE_LAUNCH_INVALID_INSTALL_PATH", "CORE_SERVERS_NOT_IN_LIST",
              "CORE_SERVERS_WARNING_BEFORE_PLAY", "CORE_VERIFY_FILE_IDENTITY", "CORE_VERIFY_INSPECT_FILE",
              "CORE_VERIFY_INSPECT_PATH", "CORE_VERIFY_NOT_REGULAR", "CORE_VERIFY_READ_FILE",
              "CORE_VERIFY_REPARSE_POINT"});
}

fw::CommandDecl first_run_take_command() {
  return fw::CommandDecl{"first_run_take",
                         fw::CommandKind::sync,
                         {fw::state<app::FirstRunState>("firstRun")},
                         [](Call& call) -> CommandResult {
                           // Answers the game as text, or null when there is none to take, which
                           // is why the reply is declared nullable.
                           auto game =
                               install::take_first_run_game(*call.state<app::FirstRunState>("firstRun"));
                           return game ? Json(*game) : Json(nullptr);
                         }}
      .replies(r::nullable(r::text()))
      .fails({});
}

}  // namespace

// A command declared above becomes part of the table only by being listed here.
std::vector<fw::CommandDecl> install_commands() {
  return {overview_command(),       choose_folder_command(), start_command(),    resume_command(),
          repair_command(),         pause_command(),         snapshot_command(), pick_install_path_command(),
          install_status_command(), first_run_take_command()};
}

}  // namespace qlm::commands
