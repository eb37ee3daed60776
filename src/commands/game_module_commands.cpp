/*
 * Declares the commands that read a game's module content, open a link from it, report its
 * maintenance and retry the module session. The three game commands take their arguments from the
 * call first and then run a body function on the blocking pool, which works on the shared
 * ModulesState. A game without a pinned base is a normal answer with the status not_configured,
 * while a failed fetch becomes a coded error. The session command is synchronous and touches only
 * the ModuleSession state.
 */
#include "commands/game_module_commands.hpp"

#include <chrono>

#include "app/coded_error.hpp"
#include "app/dialog_texts.hpp"
#include "app/native_prompts.hpp"
#include "app/ui_locale.hpp"
#include "framework/app.hpp"
#include "framework/arg_reader.hpp"
#include "framework/backend.hpp"
#include "game_modules/content_cache.hpp"
#include "game_modules/maintenance.hpp"
#include "game_modules/module_hooks.hpp"
#include "game_modules/module_links.hpp"
#include "game_modules/module_session.hpp"
#include "game_modules/modules_state.hpp"

namespace qlm::commands {
namespace {

using fw::Call;
using fw::CommandResult;
using fw::Json;
namespace r = fw::reply;
using game_modules::ModulesState;

// Serves two purposes: the error for content that can't be read, and the abort answer of the three
// game commands. That is why it stands in each of their fails lists, even for the link command,
// whose body never returns it itself.
constexpr std::string_view kUnavailable = "CORE_MODULE_UNAVAILABLE";

std::unexpected<Json> coded(std::string_view code) {
  return std::unexpected(Json(app::format_coded_error(code)));
}

// Runs on the blocking pool. It gathers the installed version, the content and the fallback in
// that order, and decides only at the end which of them to answer.
[[nodiscard]] CommandResult module_read_body(ModulesState& modules, const std::string& game,
                                             game_modules::ModuleOperation op) {
  using game_modules::ModuleAnswer;
  using game_modules::ModuleStatus;
  // Stays empty for other games and other operations, and then the plain content answer is used.
  std::optional<std::string> installed;
  if (game == game_modules::kGravewind && op == game_modules::ModuleOperation::game_version) {
    installed = game_modules::installed_overlay_version();
  }
  const std::string locale = app::current_ui_locale();
  // A steady clock reading is passed down, so time measured against it doesn't jump when the
  // system clock is changed.
  const auto now = std::chrono::steady_clock::now();
  // The starting value is a success, not an error: if no base is pinned for the game, nothing is
  // fetched and the interface gets not_configured with no content.
  std::expected<ModuleAnswer, game_modules::ContentUnavailable> read =
      ModuleAnswer{ModuleStatus::not_configured, false, std::nullopt};
  if (const auto* base = game_modules::find_pinned_base(modules.bases(), game, game_modules::kNewsContract)) {
    read = game_modules::read_module_operation(modules.content(), base->base, game, op, locale, now);
  }
  // Must come before the check for a failed read. apply_installed_version takes the whole
  // expected, error included, so a known installed version is still answered when the content
  // could not be read.
  if (installed)
    return game_modules::module_answer_json(game_modules::apply_installed_version(read, *installed));
  if (!read) return coded(kUnavailable);
  return game_modules::module_answer_json(*read);
}

fw::CommandDecl read_command() {
  return fw::CommandDecl{
      "game_module_read",
      fw::CommandKind::async,
      {fw::text("gameId"), fw::record("module"), fw::state<ModulesState>("modules")},
      [](Call& call) -> CommandResult {
        // The operation is an enumeration on the channel: a string that names one of the four.
        const Json& value = call.record("module");
        // A value that is no string is written out as JSON, so that the refusal below can quote
        // it: a request with 5 is told about the unknown variant `5`.
        const std::string name = value.is_string() ? value.get<std::string>() : value.dump();
        const auto op = value.is_string() ? game_modules::module_operation_named(name) : std::nullopt;
        // The operation is checked before any work goes to the blocking pool, so a malformed
        // request never reaches the module code. The names in the message must stay in step with
        // those module_operation_named accepts.
        if (!op) {
          return std::unexpected(Json(fw::invalid_args_text(
              call.command(), "module",
              "unknown variant `" + name +
                  "`, expected one of `notices`, `news`, `patchNotes`, `gameVersion`")));
        }
        return call.blocking([modules = call.state<ModulesState>("modules"), game = call.text("gameId"),
                              op = *op]() -> CommandResult { return module_read_body(*modules, game, op); });
      },
      Json(std::string(kUnavailable))}
      .replies(
          r::record({{"status", r::text()}, {"stale", r::boolean()}, {"content", r::nullable(r::unknown())}}))
      .fails({"CORE_MODULE_UNAVAILABLE"});
}

// Three steps in a fixed order: check the link against the game's content, ask the user, open it.
// The prompt names the site found by the check, so it can't be shown earlier. Declining is an
// answer of false, not an error.
[[nodiscard]] CommandResult open_link_body(fw::App& app, const ModulesState& modules, const std::string& game,
                                           const std::string& url) {
  const auto target = game_modules::check_module_link(modules.content(), game, url);
  if (!target) return coded("CORE_MODULE_LINK_REFUSED");
  const auto texts = app::open_link_dialog_text(app::current_ui_locale(), target->site);
  const auto confirmed = app::show_prompt_if_free(app, texts);
  // The prompt's own error text is passed on unchanged, which is how CORE_REALM_PROMPT_BUSY gets
  // into this command's fails list.
  if (!confirmed) return std::unexpected(Json(confirmed.error().text()));
  if (!*confirmed) return Json(false);
  // Opens the address the check returned, not the string the interface sent, so what is opened is
  // what was checked and confirmed.
  if (!app.backend().open_url(target->url)) return coded("CORE_MODULE_LINK_OPEN_FAILED");
  return Json(true);
}

fw::CommandDecl open_link_command() {
  return fw::CommandDecl{
      "game_module_open_link",
      fw::CommandKind::async,
      {fw::text("gameId"), fw::text("url"), fw::state<ModulesState>("modules")},
      [](Call& call) -> CommandResult {
        // The strings are copied into the closure because the body runs on another thread; the app
        // is only referenced and has to outlive the work.
        return call.blocking(
            [&app = call.app(), modules = call.state<ModulesState>("modules"), game = call.text("gameId"),
             url = call.text("url")]() -> CommandResult { return open_link_body(app, *modules, game, url); });
      },
      Json(std::string(kUnavailable))}
      .replies(r::boolean())
      .fails({"CORE_MODULE_LINK_OPEN_FAILED", "CORE_MODULE_LINK_REFUSED", "CORE_MODULE_UNAVAILABLE",
              "CORE_REALM_PROMPT_BUSY"});
}

[[nodiscard]] CommandResult maintenance_command_body(ModulesState& modules, const std::string& game) {
  using game_modules::MaintenanceAnswer;
  const auto* base = game_modules::find_pinned_base(modules.bases(), game, game_modules::kNewsContract);
  if (!base) {
    // Without a pinned base there is nothing to ask: the answer is a success with no maintenance
    // record and stale set to false.
    return game_modules::maintenance_view_json(
        MaintenanceAnswer{game_modules::ModuleStatus::not_configured, std::nullopt, false});
  }
  auto answer = game_modules::fetch_maintenance_status(
      modules.maintenance(), base->base, game, app::current_ui_locale(), std::chrono::steady_clock::now());
  if (!answer) return coded(kUnavailable);
  return game_modules::maintenance_view_json(*answer);
}

fw::CommandDecl maintenance_command() {
  return fw::CommandDecl{"game_module_maintenance",
                         fw::CommandKind::async,
                         {fw::text("gameId"), fw::state<ModulesState>("modules")},
                         [](Call& call) -> CommandResult {
                           // The state handle and the game's id are taken in the capture list,
                           // before the work is handed over, so the body needs nothing from the
                           // call.
                           return call.blocking([modules = call.state<ModulesState>("modules"),
                                                 game = call.text("gameId")]() -> CommandResult {
                             return maintenance_command_body(*modules, game);
                           });
                         },
                         Json(std::string(kUnavailable))}
      .replies(r::record({{"status", r::text()},
                          {"maintenance", r::nullable(r::record({{"state", r::text()},
                                                                 {"playBlocked", r::boolean()},
                                                                 {"startsAt", r::nullable(r::text())},
                                                                 {"endsAt", r::nullable(r::text())},
                                                                 {"expectedBackAt", r::nullable(r::text())},
                                                                 {"reason", r::nullable(r::text())}}))},
                          {"stale", r::boolean()}}))
      .fails({"CORE_MODULE_UNAVAILABLE"});
}

fw::CommandDecl session_retry_command() {
  return fw::CommandDecl{
      "native_module_session_retry",
      fw::CommandKind::sync,
      {fw::state<game_modules::ModuleSession>("session")},
      [](Call& call) -> CommandResult {
        // Runs directly in the synchronous handler, without the blocking pool, and has no result
        // to report: the reply is null.
        game_modules::retry_module_session(*call.state<game_modules::ModuleSession>("session"));
        return Json(nullptr);
      }}
      .replies(r::null())
      .fails({});
}

}  // namespace

std::vector<fw::CommandDecl> game_module_commands() {
  return {read_command(), open_link_command(), maintenance_command()};
}

std::vector<fw::CommandDecl> module_session_commands() { return {session_retry_command()}; }

}  // namespace qlm::commands
