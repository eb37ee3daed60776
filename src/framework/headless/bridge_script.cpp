/*
 * Builds the script that connects a page to the headless host. Its transport part settles the
 * token first, since the reload request, the commands and the event stream all send it. On a
 * reload with an init script it asks for the load key synchronously, because `document.write` has
 * to run while the page is still being parsed. `pump` then reads events in an endless loop; it
 * calls `markReady` after a failed attempt as well, so whatever awaits `eventsReady` goes on even
 * when the stream is refused.
 */
#include "framework/headless/bridge_script.hpp"

#include "framework/bridge_script.hpp"
#include "framework/headless/host_script.hpp"

namespace qlm::fw::headless {
namespace {

// Commands go to the host's listener with the window's token; events come as one event stream,
// read again a second after it ends. The token lives in this scope and in the tab's session
// storage of the window's own origin (so a reload of the page keeps working), nowhere else.
constexpr std::string_view kTransport = R"JS(  const tokenKey = "qlm-window-token";
  const given = __TOKEN__;
  let token = given;
  try {
    if (token) sessionStorage.setItem(tokenKey, token);
    else token = sessionStorage.getItem(tokenKey) || "";
  } catch (_) {}
  // A reload of a page with an init script: its load's keys are spent, so the tab's token asks for
  // the key of this load, and the init script goes in before the page's own scripts.
  if (__RELOAD_INIT__ && token && !given) {
    try {
      const ask = new XMLHttpRequest();
      ask.open("POST", "/__qlm/load", false);
      ask.setRequestHeader("X-QLM-Token", token);
      ask.send();
      const load = ask.status === 200 ? JSON.parse(ask.responseText).load : null;
      if (typeof load === "string" && /^[0-9a-f]{64}$/.test(load))
        document.write('<script src="/__qlm/init.js?load=' + load + '"></scr' + 'ipt>');
    } catch (_) {}
  }
  // The one-time address is spent: the history keeps the page's own address in its place.
  if (location.search.indexOf("qlm_open=") >= 0) {
    try { history.replaceState(history.state, "", __PAGE__); } catch (_) {}
  }
  const commandUrl = (cmd) => "/__qlm/ipc/" + encodeURIComponent(cmd);
  const commandHeaders = { "X-QLM-Token": token };
  const hostFetch = (path, init) =>
    fetch(path, { ...(init || {}), headers: { ...((init && init.headers) || {}), "X-QLM-Token": token }, cache: "no-store" });
  let markReady;
  const eventsReady = new Promise((resolve) => { markReady = resolve; });
  function frameOf(text) {
    let event = null;
    let data = "";
    for (const line of text.split("\n")) {
      if (line.startsWith("event: ")) event = line.slice(7);
      else if (line.startsWith("data: ")) data += line.slice(6);
    }
    return { event, data };
  }
  // Reads one event stream until it ends; `opened` runs once it is answered.
  async function readStream(path, opened, take) {
    const res = await hostFetch(path);
    if (!res.ok || !res.body) throw new Error("event stream refused");
    opened();
    const reader = res.body.getReader();
    const decoder = new TextDecoder();
    let buffer = "";
    for (;;) {
      const { value, done } = await reader.read();
      if (done) return;
      buffer += decoder.decode(value, { stream: true });
      let cut;
      while ((cut = buffer.indexOf("\n\n")) >= 0) {
        const frame = frameOf(buffer.slice(0, cut));
        buffer = buffer.slice(cut + 2);
        if (frame.event !== null) take(frame.event, frame.data);
      }
    }
  }
  async function pump() {
    for (;;) {
      try {
        await readStream("/__qlm/events", markReady, deliver);
      } catch (_) {
        markReady();
      }
      await new Promise((resolve) => setTimeout(resolve, 1000));
    }
  }
  pump();
)JS";

}  // namespace

// A given token makes the script skip the reload branch even when `reload_init` is true: that
// branch needs an empty `given` and a token found in session storage.
std::string bridge_script(std::string_view label, std::string_view token, std::string_view page_path,
                          std::string_view page_script, bool reload_init) {
  // The order matters: the transport declares `hostFetch`, `readStream` and the other constants,
  // and a `const` cannot be used before its declaration has run. The host script and the page
  // script come after it and so can use them.
  const std::string transport = std::string(kTransport) + host_script() + std::string(page_script);
  // The placeholders stand unquoted in the script, so each value has to arrive there as a
  // JavaScript literal. False is passed as the empty string, which JavaScript treats as false in
  // the reload condition.
  return fw::bridge_script(
      label, {transport},
      {{"__TOKEN__", token}, {"__PAGE__", page_path}, {"__RELOAD_INIT__", reload_init ? "1" : ""}});
}

}  // namespace qlm::fw::headless
