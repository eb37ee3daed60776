#include "framework/headless/host_script.hpp"

namespace qlm::fw::headless {
namespace {

// A page's side of the host stream, inside the bridge's scope (its `label`, `hostFetch` and
// `readStream`). It applies the window's zoom itself; in the main page it keeps the prompts and
// windows the host announces until the interface subscribes, so a page that is still loading
// misses none of them. The main page never opens another window: it asks the host to, which
// hands the address to the system's browser, never to this page. A window's page closes itself
// once its window is gone (its listener no longer answers), where the browser lets it; the main
// page tells the interface instead, which then says the launcher has closed.
constexpr std::string_view kScript = R"JS((() => {
  "use strict";
  if (window.__QLM_HOST__) return;
  const isMain = label === "main";
  const prompts = new Map();
  const windows = new Map();
  const handlers = new Set();
  let ended = false;
  function applyZoom(zoom) {
    if (typeof zoom === "number" && zoom > 0) document.documentElement.style.zoom = String(zoom);
  }
  function tell(kind, payload) {
    for (const handler of Array.from(handlers)) {
      try { handler(kind, payload); } catch (err) { console.error(err); }
    }
  }
  function take(event, data) {
    let payload = null;
    try { payload = JSON.parse(data); } catch (_) { return; }
    if (!payload || typeof payload !== "object") return;
    if (event === "zoom") return applyZoom(payload.zoom);
    if (event === "prompt") { prompts.set(payload.id, payload); return tell("prompt", payload); }
    if (event === "prompt-closed") { prompts.delete(payload.id); return tell("prompt-closed", payload); }
    if (event === "window") { windows.set(payload.label, payload); return tell("window", payload); }
    if (event === "window-closed") { windows.delete(payload.label); return tell("window-closed", payload); }
    // A web address the system could not open, for the player to open from this page.
    if (event === "link") return tell("link", payload);
  }
  // Each new stream starts with everything that still waits.
  async function listen() {
    for (;;) {
      try {
        await readStream("/__qlm/host", () => {
          prompts.clear();
          windows.clear();
          tell("reset", null);
        }, take);
      } catch (_) {}
      if (!isMain) {
        try { await hostFetch("/__qlm/window"); } catch (_) { window.close(); }
      } else if (!(await reachable())) {
        // Twice in a row, a second apart: the launcher has ended (or this window's listener has,
        // or another launcher answers in its place), and the page says so.
        await new Promise((resolve) => setTimeout(resolve, 1000));
        if (!(await reachable())) {
          ended = true;
          return tell("ended", null);
        }
      }
      await new Promise((resolve) => setTimeout(resolve, 1000));
    }
  }
  async function reachable() {
    try {
      return (await hostFetch("/__qlm/window")).status !== 403;
    } catch (_) {
      return false;
    }
  }
  async function post(path, body) {
    const res = await hostFetch(path, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(body ?? {}),
    });
    const text = await res.text();
    let value = null;
    try { value = text ? JSON.parse(text) : null; } catch (_) { value = null; }
    if (!res.ok) throw { status: res.status, reason: value && typeof value.reason === "string" ? value.reason : null };
    return value;
  }
  // The page's real scale (device pixels per CSS pixel, with the browser's zoom), now and whenever
  // it changes: the host's windows are as large on screen as this says.
  function reportScale() {
    const scale = window.devicePixelRatio || 1;
    hostFetch("/__qlm/scale", { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ scale }) })
      .catch(() => {});
    try {
      matchMedia("(resolution: " + scale + "dppx)").addEventListener("change", reportScale, { once: true });
    } catch (_) {}
  }
  reportScale();
  listen();
  if (!isMain) return;
  Object.defineProperty(window, "__QLM_HOST__", {
    value: Object.freeze({
      subscribe(handler) {
        handlers.add(handler);
        for (const p of prompts.values()) handler("prompt", p);
        for (const w of windows.values()) handler("window", w);
        if (ended) handler("ended", null);
        return () => handlers.delete(handler);
      },
      answerPrompt: (id, answer) => post("/__qlm/prompt/" + encodeURIComponent(String(id)), answer),
      openWindow: (label) => post("/__qlm/open/" + encodeURIComponent(String(label))).then(() => undefined),
    }),
    writable: false,
    configurable: false,
  });
})();
)JS";

}  // namespace

std::string host_script() { return std::string(kScript); }

}  // namespace qlm::fw::headless
