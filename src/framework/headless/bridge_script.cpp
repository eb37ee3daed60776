#include "framework/headless/bridge_script.hpp"

#include "framework/bridge_script.hpp"

namespace qlm::fw::headless {
namespace {

// Commands go to the host's listener with the window's token; events come as one event stream,
// read again a second after it ends.
constexpr std::string_view kTransport = R"JS(  const token = __TOKEN__;
  const commandUrl = (cmd) => "/__qlm/ipc/" + encodeURIComponent(cmd);
  const commandHeaders = { "X-QLM-Token": token };
  let markReady;
  const eventsReady = new Promise((resolve) => { markReady = resolve; });
  function deliverFrame(frame) {
    let event = null;
    let data = "";
    for (const line of frame.split("\n")) {
      if (line.startsWith("event: ")) event = line.slice(7);
      else if (line.startsWith("data: ")) data += line.slice(6);
    }
    if (event !== null) deliver(event, data);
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
            deliverFrame(buffer.slice(0, cut));
            buffer = buffer.slice(cut + 2);
          }
        }
      } catch (_) {
        markReady();
      }
      await new Promise((resolve) => setTimeout(resolve, 1000));
    }
  }
  pump();)JS";

}  // namespace

std::string bridge_script(std::string_view label, std::string_view token) {
  return fw::bridge_script(label, {kTransport}, {{"__TOKEN__", token}});
}

}  // namespace qlm::fw::headless
