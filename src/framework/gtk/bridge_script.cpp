#include "framework/gtk/bridge_script.hpp"

#include "framework/json.hpp"

namespace qlm::fw::gtk {
namespace {

constexpr std::string_view kScript = R"JS((() => {
  "use strict";
  if (window.__QLM_BRIDGE__) return;
  const label = __LABEL__;
  let nextId = 1;
  const listeners = new Map();
  function deliver(event, data) {
    let payload = null;
    try { payload = JSON.parse(String(data)); } catch (_) { payload = null; }
    for (const entry of Array.from(listeners.values())) {
      if (entry.event !== event) continue;
      try { entry.handler(payload); } catch (err) { console.error(err); }
    }
  }
  async function invoke(cmd, args) {
    const res = await fetch("ipc://localhost/" + encodeURIComponent(cmd), {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(args === undefined || args === null ? {} : args),
      cache: "no-store",
    });
    const text = await res.text();
    let value = null;
    try { value = text ? JSON.parse(text) : null; } catch (_) { value = text; }
    if (res.ok) return value;
    throw value;
  }
  async function listen(event, handler) {
    await invoke("plugin:event|listen", { event: String(event) });
    const id = nextId++;
    listeners.set(id, { event: String(event), handler });
    return id;
  }
  function unlisten(id) {
    const entry = listeners.get(id);
    if (!entry) return;
    listeners.delete(id);
    invoke("plugin:event|unlisten", { event: entry.event }).catch(() => {});
  }
  Object.defineProperty(window, "__QLM_EVENT__", {
    value: deliver,
    writable: false,
    configurable: false,
    enumerable: false,
  });
  Object.defineProperty(window, "__QLM_BRIDGE__", {
    value: Object.freeze({ label, invoke, listen, unlisten }),
    writable: false,
    configurable: false,
  });
})();
)JS";

}  // namespace

std::string bridge_script(std::string_view label) {
  std::string out(kScript);
  constexpr std::string_view placeholder = "__LABEL__";
  out.replace(out.find(placeholder), placeholder.size(),
              Json(std::string(label)).dump(-1, ' ', false, Json::error_handler_t::replace));
  return out;
}

std::string event_call(std::string_view event, std::string_view payload_json) {
  // Both go in as JSON string literals, so no payload text can become script.
  auto literal = [](std::string_view text) {
    return Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
  };
  return "window.__QLM_EVENT__ && window.__QLM_EVENT__(" + literal(event) + ", " + literal(payload_json) +
         ");";
}

}  // namespace qlm::fw::gtk
