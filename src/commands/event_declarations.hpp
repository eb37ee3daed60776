#pragma once
// Every event the core sends to the interface, declared once: its name, the window it goes to and
// the shape of its payload, in the reply shapes the commands declare theirs in. The interface's
// event file is generated from this table, so `subscribe` is typed as `call` is, and a test proves
// the checked-in file matches it.
#include <string_view>
#include <vector>

#include "framework/json.hpp"

namespace qlm::commands {

struct EventDecl {
  std::string_view name;
  std::string_view window;  // the window it goes to; empty: every window
  fw::Json payload;         // its shape (`framework/reply_shape.hpp`)
};

std::vector<EventDecl> event_declarations();

// The table as JSON rows (name, window or null, payload shape), for the interface's event file.
fw::Json export_event_table(const std::vector<EventDecl>& table = event_declarations());

}  // namespace qlm::commands
