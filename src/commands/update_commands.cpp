/*
 * Declares the commands that show, start, verify, configure and pause the game update. All of them
 * work on the UpdateState of the call: the first three check the game id, then hand the blocking
 * pool a task that holds that state, while the preferences and the pause are handled
 * synchronously. Failures are answered as bare code strings. Verification also depends on a
 * process-wide flag, taken before its work is handed on.
 */
#include "commands/update_commands.hpp"

#include <atomic>

#include "app/record_codec.hpp"
#include "app/record_shape.hpp"
#include "overlay/pre_play.hpp"
#include "overlay/update_threads.hpp"
#include "overlay/update_controller.hpp"
#include "overlay/update_view.hpp"

namespace qlm::commands {
namespace {

using fw::Call;
using fw::CommandResult;
using fw::Json;
using overlay::UpdateState;

constexpr std::string_view kGameId = "gravewind";
// Also the fallback of the three asynchronous declarations, so a change here must be repeated in
// their .fails lists, which spell the code out.
constexpr std::string_view kFailed = "CORE_GAME_UPDATE_FAILED";
constexpr std::string_view kDisabled = "CORE_GAME_LAUNCH_DISABLED";

// One verification at a time in the whole process.
std::atomic<bool> verification_running{false};

std::unexpected<Json> failure(std::string_view code) { return std::unexpected(Json(std::string(code))); }

fw::CommandDecl view_command() {
  return fw::CommandDecl{"game_update_view",
                         fw::CommandKind::async,
                         {fw::state<UpdateState>("state"), fw::text("gameId")},
                         [](Call& call) -> CommandResult {
                           // Another game is no error here: it reads as null, the same reply as
                           // when the controller has no view to show. The action and verify
                           // commands refuse it with CORE_GAME_LAUNCH_DISABLED instead.
                           if (call.text("gameId") != kGameId) return Json(nullptr);
                           auto state = call.state<UpdateState>("state");
                           return call.blocking([state]() -> CommandResult {
                             auto view = overlay::game_update_state_view(*state->controller);
                             if (!view) return Json(nullptr);
                             auto json = app::to_json_value(*view);
                             if (!json) return failure(kFailed);
                             return Json(std::move(*json));
                           });
                         },
                         Json(std::string(kFailed))}
      .replies(fw::reply::nullable(app::shape_of<overlay::GameUpdateView>()))
      .fails({"CORE_GAME_UPDATE_FAILED"});
}

fw::CommandDecl action_command() {
  return fw::CommandDecl{"game_update_action",
                         fw::CommandKind::async,
                         {fw::state<UpdateState>("state"), fw::text("gameId")},
                         [](Call& call) -> CommandResult {
                           if (call.text("gameId") != kGameId) return failure(kDisabled);
                           auto state = call.state<UpdateState>("state");
                           return call.blocking([state]() -> CommandResult {
                             // A null reply says that start_update accepted the request and
                             // carries no progress. Its error text is passed on as it is, so a
                             // code it newly returns has to be added to .fails as well.
                             if (auto started = overlay::start_update(state->controller, true); !started)
                               return failure(started.error().text());
                             return Json(nullptr);
                           });
                         },
                         Json(std::string(kFailed))}
      .replies(fw::reply::null())
      .fails({"CORE_GAME_LAUNCH_DISABLED", "CORE_GAME_UPDATE_FAILED"});
}

fw::CommandDecl verify_command() {
  return fw::CommandDecl{"game_update_verify",
                         fw::CommandKind::async,
                         {fw::state<UpdateState>("state"), fw::text("gameId")},
                         [](Call& call) -> CommandResult {
                           if (call.text("gameId") != kGameId) return failure(kDisabled);
                           // exchange sets the flag and returns its old value in one step, so of
                           // two calls arriving together one sees false and goes on while the
                           // other sees true and is refused. The refused call returns before the
                           // guard below exists, so it cannot clear a flag it does not hold.
                           if (verification_running.exchange(true)) return failure("CORE_GAME_UPDATING");
                           // Cleared however the verification ends, an abort of the blocking work included.
                           struct Clear {
                             ~Clear() { verification_running.store(false); }
                           } clear;
                           auto state = call.state<UpdateState>("state");
                           return call.blocking([state]() -> CommandResult {
                             auto outcome = overlay::verify_overlay(state->controller);
                             if (!outcome) return failure(outcome.error().text());
                             // Outcomes such as "repairing" or "queued" are successful replies,
                             // not failures, and a new outcome text has to be added to .replies.
                             return Json(std::string(overlay::verify_outcome_text(*outcome)));
                           });
                         },
                         Json(std::string(kFailed))}
      .replies(fw::reply::texts({"verified", "repairing", "nothingApplied", "queued", "paused"}))
      .fails({"CORE_GAME_GRAVEWIND_FOLDER_UNSAFE", "CORE_GAME_LAUNCH_DISABLED", "CORE_GAME_UPDATE_FAILED",
              "CORE_GAME_UPDATING", "CORE_LAUNCH_ALREADY_RUNNING", "CORE_LAUNCH_INSTALL_MISSING_LOCATE"});
}

fw::CommandDecl prefs_command() {
  return fw::CommandDecl{
      "game_update_prefs",
      fw::CommandKind::sync,
      {fw::state<UpdateState>("state"), fw::flag("autoUpdate"), fw::u32("speedLimitMbps"), fw::flag("dlss")},
      [](Call& call) -> CommandResult {
        auto state = call.state<UpdateState>("state");
        // The three preferences are stored together, so a caller changing one sends the current
        // values of the other two as well.
        overlay::store_update_prefs(*state->prefs, call.flag("autoUpdate"), call.u32("speedLimitMbps"),
                                    call.flag("dlss"));
        return Json(nullptr);
      }}
      .replies(fw::reply::null())
      .fails({});
}

fw::CommandDecl pause_command() {
  return fw::CommandDecl{"game_update_pause",
                         fw::CommandKind::sync,
                         {fw::state<UpdateState>("state")},
                         [](Call& call) -> CommandResult {
                           // Only a running download has anything to stop; every other phase is left as it
                           // is.
                           (void)overlay::pause_update(*call.state<UpdateState>("state")->controller);
                           // The result of pause_update is dropped, so the caller gets null
                           // whether or not a download was stopped.
                           return Json(nullptr);
                         }}
      .replies(fw::reply::null())
      .fails({});
}

}  // namespace

std::vector<fw::CommandDecl> update_commands() {
  return {view_command(), action_command(), verify_command(), prefs_command(), pause_command()};
}

}  // namespace qlm::commands
