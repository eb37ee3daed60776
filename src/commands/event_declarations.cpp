/*
 * Builds the table of events as plain data, then turns a table into JSON rows. Payload shapes come
 * from the reply helpers and record forms the commands also use, so a change to the form of
 * BaseInstallProgress reaches the declared shape of its event without an edit here.
 */
#include "commands/event_declarations.hpp"

#include "app/event_table.hpp"
#include "app/record_shape.hpp"
#include "framework/reply_shape.hpp"
#include "framework/window.hpp"
#include "install/base/base_install_records.hpp"

namespace qlm::commands {

std::vector<EventDecl> event_declarations() {
  namespace reply = fw::reply;
  return {
      {app::kFirstRunEvent, "", reply::text()},  // the game's id
      {app::kGameRunChangedEvent, "main", reply::null()},
      {app::kGameUpdateChangedEvent, "", reply::null()},
      {app::kInstallProgressEvent, "main", app::shape_of<install::BaseInstallProgress>()},
      {app::kGameExitedEvent, "main", reply::number()},  // the game's exit code
      {app::kCaptchaWaitEvent, "main",
       reply::record({{"waiting", reply::boolean()}, {"everyRequest", reply::boolean()}})},
      // The interface listens for it; nothing in the core sends it yet (its sender is open).
      {app::kRealmNoticeEvent, "main",
       reply::record({{"reason", reply::text()}, {"message", reply::text()}})},
      {fw::kWindowResizedEvent, "main",
       reply::record({{"width", reply::number()}, {"height", reply::number()}})},
  };
}

fw::Json export_event_table(const std::vector<EventDecl>& table) {
  // Starting from an explicit array keeps an empty table an empty list in the export.
  fw::Json out = fw::Json::array();
  for (const auto& e : table) {
    // A row is one object. The empty window name turns into null here: kFirstRunEvent exports a
    // null window, kGameExitedEvent exports "main".
    out.push_back({{"name", e.name},
                   {"window", e.window.empty() ? fw::Json(nullptr) : fw::Json(e.window)},
                   {"payload", e.payload}});
  }
  return out;
}

}  // namespace qlm::commands
