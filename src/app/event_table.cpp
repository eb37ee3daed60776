/*
 * Turns the declared events into a JSON array in table order, with null where an event names no
 * window.
 */
#include "app/event_table.hpp"

namespace qlm::app {

fw::Json export_event_table(std::span<const EventDecl> table) {
  fw::Json out = fw::Json::array();
  for (const auto& e : table) {
    out.push_back({{"name", e.name},
                   {"window", e.window.empty() ? fw::Json(nullptr) : fw::Json(e.window)},
                   {"payload", e.payload}});
  }
  return out;
}

}  // namespace qlm::app
