#include "framework/headless/bridge_script.hpp"

#include "framework/json.hpp"

namespace qlm::fw::headless {
namespace {

constexpr std::string_view kScript = R"JS((() => {
  "use strict";
  const label = __LABEL__;
  const token = __TOKEN__;
  let nextId = 1;
  const listeners = new Map();
  let markReady;
  const streamReady = new Promise((resolve) => { markReady = resolve; });
  function deliver(frame) {
    let event = null;
    let data = "";
    for (const line of frame.split("\n")) {
      if (line.startsWith("event: ")) event = line.slice(7);
      else if (line.startsWith("data: ")) data += line.slice(6);
    }
    if (event === null) return;
    let payload = null;
    try { payload = JSON.parse(data); } catch (_) { payload = null; }
    for (const entry of Array.from(listeners.values())) {
      if (entry.event !== event) continue;
      try { entry.handler(payload); } catch (err) { console.error(err); }
    }
  }
  async function pump() {
    for (;;) {
      try {
        const res = await fetch("/__qlm/events", { headers: { "X-QLM-Token": token }, cache: "no-store" });
        if (!res.ok || !res.body) throw new Error("event stream refused");
        markReady();
        const reader = res.body.getReader();
        const decoder = new TextDecoder();
        let buffer = "";
        for (;;) {
          const { value, done } = await reader.read();
          if (done) break;
          buffer += decoder.decode(value, { stream: true });
          let cut;
          while ((cut = buffer.indexOf("\n\n")) >= 0) {
            deliver(buffer.slice(0, cut));
            buffer = buffer.slice(cut + 2);
          }
        }
      } catch (_) {
        markReady();
      }
      await new Promise((resolve) => setTimeout(resolve, 1000));
    }
  }
  async function invoke(cmd, args) {
    const res = await fetch("/__qlm/ipc/" + encodeURIComponent(cmd), {
      method: "POST",
      headers: { "Content-Type": "application/json", "X-QLM-Token": token },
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
    await streamReady;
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
    value: Object.freeze({ label, invoke, listen, unlisten }),
    writable: false,
    configurable: false,
  });
  pump();
})();
)JS";

}  // namespace

std::string bridge_script(std::string_view label, std::string_view token) {
  std::string out(kScript);
  auto put = [&](std::string_view placeholder, std::string_view value) {
    out.replace(out.find(placeholder), placeholder.size(), Json(std::string(value)).dump());
  };
  put("__LABEL__", label);
  put("__TOKEN__", token);
  return out;
}

}  // namespace qlm::fw::headless
