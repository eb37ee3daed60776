#include "framework/gtk/bridge_script.hpp"

#include "framework/bridge_script.hpp"

namespace qlm::fw::gtk {
namespace {

// Commands go to the `ipc` scheme; the backend hands events in by evaluating
// `window.__QLM_EVENT__(name, payloadJson)` in the page, so they can arrive at once.
constexpr std::string_view kTransport =
    R"JS(  const commandUrl = (cmd) => "ipc://localhost/" + encodeURIComponent(cmd);
  const commandHeaders = {};
  const eventsReady = Promise.resolve();
  Object.defineProperty(window, "__QLM_EVENT__", {
    value: deliver,
    writable: false,
    configurable: false,
    enumerable: false,
  });)JS";

}  // namespace

std::string bridge_script(std::string_view label) { return fw::bridge_script(label, {kTransport}); }

std::string event_call(std::string_view event, std::string_view payload_json) {
  // Both go in as JSON string literals, so no payload text can become script.
  return "window.__QLM_EVENT__ && window.__QLM_EVENT__(" + script_literal(event) + ", " +
         script_literal(payload_json) + ");";
}

}  // namespace qlm::fw::gtk
