/*
 * Builds the script that gives a page its bridge object, by filling placeholders in one fixed
 * template. The backend's transport part is completed with its own values first and then set into
 * the template, followed by the window's label and the system name. Values other than the
 * transport pass through `script_literal`, so they arrive as quoted strings.
 */
#include "framework/bridge_script.hpp"

#include "framework/json.hpp"

namespace qlm::fw {
namespace {

// A second run in the same page leaves the first bridge and its listeners in place. `listen`
// registers with the core and waits for `eventsReady` before it stores the handler, so an id is
// handed out only once events can arrive. `deliver` walks a copy of the listeners, which lets a
// handler add or remove some, and one that throws does not stop the rest.
constexpr std::string_view kScript = R"JS((() => {
  "use strict";
  if (window.__QLM_BRIDGE__) return;
  const label = __LABEL__;
  const system = __SYSTEM__;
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
__TRANSPORT__
  async function invoke(cmd, args) {
    const res = await fetch(commandUrl(cmd), {
      method: "POST",
      headers: { "Content-Type": "application/json", ...commandHeaders },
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
    await eventsReady;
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
  Object.defineProperty(window, "__QLM_BRIDGE__", {
    value: Object.freeze({ label, system, invoke, listen, unlisten }),
    writable: false,
    configurable: false,
  });
})();
)JS";

// The system the core was built for: the page names it where a text speaks of the system's own
// settings, whatever browser shows the page.
#if defined(_WIN32)
constexpr std::string_view kSystem = "windows";
#elif defined(__APPLE__)
constexpr std::string_view kSystem = "macos";
#else
constexpr std::string_view kSystem = "linux";
#endif

// Replaces the first occurrence only; a placeholder that is not there is skipped.
void fill(std::string& out, std::string_view placeholder, std::string_view value) {
  if (auto at = out.find(placeholder); at != std::string::npos) out.replace(at, placeholder.size(), value);
}

}  // namespace

// The quotes are part of the result: main becomes "main".
std::string script_literal(std::string_view text) {
  return Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string bridge_script(std::string_view label, BridgeTransport transport,
                          std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
  std::string own(transport.script);
  for (const auto& [name, value] : values) fill(own, name, script_literal(value));
  std::string out(kScript);
  fill(out, "__TRANSPORT__", own);
  fill(out, "__LABEL__", script_literal(label));
  fill(out, "__SYSTEM__", script_literal(kSystem));
  return out;
}

}  // namespace qlm::fw
