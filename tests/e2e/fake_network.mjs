// Starts the tests' fake services as one process (tests/fakes/network) and scripts them through
// its control routes. The launcher reaches them through QLM_ACCOUNT_URL, QLM_PAY_URL,
// QLM_CARD_PROVIDER_URL, QLM_MODULE_URL and QLM_CA_BUNDLE.
import { spawn } from "node:child_process";

// `args` are the fake network's own (a stand-in game of another system, say).
export async function startFakeNetwork({ args = [] } = {}) {
  const child = spawn(process.env.QLM_FAKE_NETWORK, args, { stdio: ["ignore", "pipe", "pipe"] });
  let output = "";
  child.stderr.on("data", (d) => (output += d));
  const ready = await new Promise((resolve, reject) => {
    let line = "";
    const timer = setTimeout(() => reject(new Error("the fake network did not start: " + output)), 20000);
    child.stdout.on("data", (d) => {
      line += d;
      const end = line.indexOf("\n");
      if (end < 0) return;
      clearTimeout(timer);
      try {
        resolve(JSON.parse(line.slice(0, end)));
      } catch (e) {
        reject(e);
      }
    });
    child.once("exit", (code) => reject(new Error(`the fake network exited (${code}): ${output}`)));
    // A program that is not there (the Linux build not made) says so at once.
    child.once("error", (e) => reject(new Error(`the fake network could not start (${process.env.QLM_FAKE_NETWORK}): ${e.message}`)));
  });
  const control = async (route, body = {}) => {
    const res = await fetch(ready.control + route, { method: "POST", body: JSON.stringify(body) });
    const text = await res.text();
    if (!res.ok) throw new Error(`control ${route}: ${res.status} ${text}`);
    return text === "" ? null : JSON.parse(text);
  };
  return {
    ready,
    control,
    // What the launcher needs to reach the fakes.
    env: {
      QLM_ACCOUNT_URL: ready.services.account,
      QLM_PAY_URL: ready.services.pay,
      QLM_CARD_PROVIDER_URL: ready.services.cardProvider,
      QLM_MODULE_URL: ready.services.modules,
      QLM_CA_BUNDLE: ready.caBundle,
    },
    addPlayer: (player) => control("/account/players", player),
    script: (method, path, status, body, extra = {}) => control("/script", { service: "account", method, path, status, body, ...extra }),
    requests: (method, path) => control("/requests", { service: "account", method, path }),
    async stop() {
      if (child.exitCode !== null) return;
      child.kill("SIGTERM");
      await Promise.race([new Promise((r) => child.once("exit", r)), new Promise((r) => setTimeout(r, 5000))]);
      if (child.exitCode === null) child.kill("SIGKILL");
    },
  };
}
