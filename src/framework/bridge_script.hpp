#pragma once
// The page's bridge object `window.__QLM_BRIDGE__` {label, system, invoke, listen, unlisten}, the
// same in every backend (`system`: "windows", "macos" or "linux", the system the core runs on):
// commands are a POST of their JSON arguments, answered with the JSON value (or the
// error value with a failing status); listeners are kept by id and handed each event's payload.
// How commands travel and how events arrive is each backend's own part of the script.
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace qlm::fw {

// What a backend puts into the script, as script text. It defines `commandUrl(cmd)` (the address
// a command is posted to), `commandHeaders` (headers besides the JSON content type) and
// `eventsReady` (a promise that settles once events can arrive), and starts the delivery of
// events, handing each to `deliver(event, payloadJson)`.
struct BridgeTransport {
  std::string_view script;
};

// The bridge for the window `label`. Placeholders of the transport's script written as
// `__NAME__` are filled from `values` as JSON string literals, so no value can become script.
std::string bridge_script(std::string_view label, BridgeTransport transport,
                          std::initializer_list<std::pair<std::string_view, std::string_view>> values = {});

// A text as a JSON string literal (ill-formed UTF-8 replaced), safe to put into a script.
std::string script_literal(std::string_view text);

}  // namespace qlm::fw
