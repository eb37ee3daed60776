#include "framework/headless/host_script.hpp"

namespace qlm::fw::headless {
namespace {

// A page's side of the host stream. It applies the window's zoom itself; in the main page it keeps
// the prompts and windows the host announces until the interface subscribes, so a page that is
// still loading misses none of them. The page of another window that a script opened closes
// itself once its window is gone (its listener no longer answers).
constexpr std::string_view kScript = R"JS((() => {
  "use strict";
  if (window.__QLM_HOST__) return;
  const isMain = !!window.__QLM_BRIDGE__ && window.__QLM_BRIDGE__.label === "main";
  const prompts = new Map();
  const windows = new Map();
  const handlers = new Set();
  function applyZoom(zoom) {
    if (typeof zoom === "number" && zoom > 0) document.documentElement.style.zoom = String(zoom);
  }
  function tell(kind, payload) {
    for (const handler of Array.from(handlers)) {
      try { handler(kind, payload); } catch (err) { console.error(err); }
    }
  }
  function take(event, payload) {
    if (!payload || typeof payload !== "object") return;
    if (event === "zoom") return applyZoom(payload.zoom);
    if (event === "prompt") { prompts.set(payload.id, payload); return tell("prompt", payload); }
    if (event === "prompt-closed") { prompts.delete(payload.id); return tell("prompt-closed", payload); }
    if (event === "window") { windows.set(payload.label, payload); return tell("window", payload); }
    if (event === "window-closed") { windows.delete(payload.label); return tell("window-closed", payload); }
  }
  // The page's cookie carries its token; the browser reads the stream and opens it again when it
  // drops, and each new stream starts with everything that still waits.
  function listen() {
    const stream = new EventSource("/__qlm/host");
    stream.onopen = () => {
      prompts.clear();
      windows.clear();
      tell("reset", null);
    };
    for (const event of ["zoom", "prompt", "prompt-closed", "window", "window-closed"]) {
      stream.addEventListener(event, (e) => {
        try { take(event, JSON.parse(e.data)); } catch (_) {}
      });
    }
    // A script-opened window whose listener is gone closes itself.
    stream.onerror = () => {
      if (!isMain) fetch("/__qlm/window", { cache: "no-store" }).catch(() => window.close());
      // A refused stream is not opened again by the browser itself.
      if (stream.readyState === EventSource.CLOSED) setTimeout(listen, 1000);
    };
  }
  async function post(path, body) {
    const res = await fetch(path, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(body ?? {}),
      cache: "no-store",
    });
    if (!res.ok) throw new Error("refused: " + res.status);
    const text = await res.text();
    return text ? JSON.parse(text) : null;
  }
  listen();
  if (!isMain) return;
  Object.defineProperty(window, "__QLM_HOST__", {
    value: Object.freeze({
      subscribe(handler) {
        handlers.add(handler);
        for (const p of prompts.values()) handler("prompt", p);
        for (const w of windows.values()) handler("window", w);
        return () => handlers.delete(handler);
      },
      answerPrompt: (id, answer) => post("/__qlm/prompt/" + encodeURIComponent(String(id)), answer),
      windowAddress: (label) => post("/__qlm/open/" + encodeURIComponent(String(label))).then((r) => r.url),
    }),
    writable: false,
    configurable: false,
  });
})();
)JS";

}  // namespace

std::string host_script() { return std::string(kScript); }

}  // namespace qlm::fw::headless
