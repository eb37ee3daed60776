#include "commands/launcher_update_commands.hpp"

#include <memory>

#include "updates/launcher_update_hold.hpp"
#include "updates/launcher_update_record.hpp"

namespace qlm::commands {

std::vector<fw::CommandDecl> launcher_update_commands(updates::LauncherUpdateParts parts) {
  using fw::Json;
  auto shared = std::make_shared<const updates::LauncherUpdateParts>(std::move(parts));
  std::vector<fw::CommandDecl> t;
  t.push_back(
      fw::CommandDecl{"launcher_install_update",
                      fw::CommandKind::async,
                      {fw::state<qlmid::QlmId>("state")},
                      [shared](fw::Call& call) -> fw::CommandResult {
                        auto account = call.state<qlmid::QlmId>("state");
                        fw::App& app = call.app();
                        return call.blocking([&app, account, shared]() -> fw::CommandResult {
                          auto done = updates::launcher_install_update(app, **account, *shared);
                          if (!done) return std::unexpected(Json(done.error().text()));
                          return Json(nullptr);
                        });
                      },
                      Json(std::string(updates::kUpdateFailed))}
          .replies(fw::reply::null())
          .fails({"CORE_APP_UPDATE_FAILED", "CORE_APP_UPDATE_INSTANCE_LOCKED", "CORE_APP_UPDATE_IN_PROGRESS",
                  "CORE_APP_UPDATE_NONE", "CORE_APP_UPDATE_NOT_INSTALLED", "CORE_GAME_INSTALL_UPDATE_HOLD",
                  "CORE_UPDATES_HOLD_BUSY", "CORE_UPDATES_HOLD_GAME"}));
  t.push_back(fw::CommandDecl{"launcher_update_hold_reason",
                              fw::CommandKind::sync,
                              {},
                              [shared](fw::Call&) -> fw::CommandResult {
                                auto reason = updates::update_hold_reason(false, shared->probes);
                                return reason ? Json(*reason) : Json(nullptr);
                              }}
                  .replies(fw::reply::nullable(fw::reply::text()))
                  .fails({}));
  t.push_back(fw::CommandDecl{"launcher_update_last_failure",
                              fw::CommandKind::sync,
                              {},
                              [](fw::Call&) -> fw::CommandResult {
                                auto failed = updates::last_update_failure();
                                return failed ? Json(*failed) : Json(nullptr);
                              }}
                  .replies(fw::reply::nullable(fw::reply::text()))
                  .fails({}));
  return t;
}

}  // namespace qlm::commands
