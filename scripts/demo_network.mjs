// The local demo network: the tests' fake services as one process (account, module host with the
// tiny test build and a signed overlay release, payment, a local game backend), a demo account,
// and a dev-override launcher pointed at them, its data in a folder of its own. Everything stops
// when the launcher ends or on Ctrl-C.
//
//   node scripts/demo_network.mjs --launcher PATH --network PATH [--stand-in-game PATH] [--check]
//
// --stand-in-game names the stand-in game the overlay release carries as its starter program
// when it is not the network's own system's (launcher.exe under Wine needs the Windows build's).
//
// With --check it starts the launcher headless, signs the demo account in once through the
// headless host, prints the session's account and stops (the check CTest runs).
import { spawn } from "node:child_process";
import { mkdtempSync, mkdirSync, readFileSync, writeFileSync, existsSync, rmSync, chmodSync } from "node:fs";
import { request } from "node:http";
import { homedir, tmpdir } from "node:os";
import path from "node:path";

export const DEMO_ACCOUNT = { email: "demo@quillmor.test", password: "demo-password-1", accountId: "demo-player" };

function argument(name) {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : undefined;
}

async function waitFor(check, what, ms = 30000) {
  const end = Date.now() + ms;
  for (;;) {
    const value = check();
    if (value) return value;
    if (Date.now() > end) throw new Error("timed out waiting for " + what);
    await new Promise((r) => setTimeout(r, 50));
  }
}

const readJson = (file) => {
  try {
    return JSON.parse(readFileSync(file, "utf8"));
  } catch {
    return null;
  }
};

// Starts the fake network and scripts the demo into it; answers its ready record and control.
export async function startDemoNetwork(program, folder, { standInGame } = {}) {
  const ready = path.join(folder, "network.json");
  const args = ["--ready", ready, ...(standInGame ? ["--stand-in-game", standInGame] : [])];
  const child = spawn(program, args, { stdio: ["ignore", "ignore", "inherit"] });
  const info = await waitFor(() => {
    if (child.exitCode !== null) throw new Error("the fake network exited with " + child.exitCode);
    return existsSync(ready) && readJson(ready);
  }, "the fake network");
  const control = async (route, body = {}) => {
    const res = await fetch(info.control + route, { method: "POST", body: JSON.stringify(body) });
    const text = await res.text();
    if (!res.ok) throw new Error(`demo network ${route}: ${res.status} ${text}`);
    return text === "" ? null : JSON.parse(text);
  };
  await control("/account/players", DEMO_ACCOUNT);
  // Charges and founder terms dated by the clock, as the live service dates them.
  await control("/pay/live-times");
  // The overlay's first release for the installed build, whose starter program is the stand-in game.
  await control("/modules/overlay-release", { sequence: 1, tag: "demo", standInStarter: true, version: "1.14.7-ashveil.1" });
  // The payment service keeps the demo account's book, so a conversion takes its credits and arrives.
  await control("/pay/keep-book", {});
  return { child, info, control };
}

// The launcher's environment: the network's addresses, its test authority and folders of its own.
export function demoEnvironment(info, folder) {
  const run = path.join(folder, "run");
  mkdirSync(run, { recursive: true });
  chmodSync(run, 0o700);
  // The suggested install folder lies in the home folder: the demo's own, so the test build
  // never lands beside (or in) the player's real Gravewind.
  const home = path.join(folder, "home");
  mkdirSync(home, { recursive: true });
  return {
    ...process.env,
    HOME: home,
    // Wine finds its prefix through the home folder: a launcher.exe keeps the player's.
    WINEPREFIX: process.env.WINEPREFIX ?? path.join(homedir(), ".wine"),
    QLM_ACCOUNT_URL: info.services.account,
    QLM_PAY_URL: info.services.pay,
    QLM_MODULE_URL: info.services.modules,
    // The network has no content host: the launcher's update check answers from a closed
    // loopback port rather than reaching the real one.
    QLM_CONTENT_URL: "https://127.0.0.1:9",
    QLM_CA_BUNDLE: info.caBundle,
    APPDATA: path.join(folder, "roaming"),
    LOCALAPPDATA: path.join(folder, "local"),
    XDG_RUNTIME_DIR: run,
    ASAN_OPTIONS: process.env.ASAN_OPTIONS ?? "detect_leaks=0",
  };
}

export const DEMO_LOCAL_SERVER = { id: "demo-lan", name: "Demo local server" };

// The launcher's server list starts with a local server on the network's game backend, so the
// About section has a server that answers: the official server has no backend the launcher asks.
// Each start selects the official server; the player picks this one in the status card.
export function seedDemoServers(info, env) {
  const folder = path.join(env.APPDATA, "com.quillmor.launcher");
  mkdirSync(folder, { recursive: true });
  const entry = { ...DEMO_LOCAL_SERVER, kind: "local", backendUrl: info.services.gameBackend };
  writeFileSync(path.join(folder, "servers.json"), JSON.stringify({ version: 1, selectedId: "official", servers: [entry] }, null, 2));
}

// One command through the headless host, as the page's bridge sends it.
export function invoke(window, command, args = {}) {
  const { port } = new URL(window.url);
  return new Promise((resolve, reject) => {
    const req = request({ host: "127.0.0.1", port, method: "POST", path: "/__qlm/ipc/" + command,
      headers: { "X-QLM-Token": window.token, Host: `127.0.0.1:${port}`, "Content-Type": "application/json" } }, (res) => {
      let data = "";
      res.on("data", (d) => (data += d));
      res.on("end", () => resolve({ status: res.statusCode, value: data === "" ? null : JSON.parse(data) }));
    });
    req.on("error", reject);
    req.end(JSON.stringify(args));
  });
}

// A GET to the headless host as a browser sends it; the answer's status and body.
function fetchPage(address, headers = {}) {
  const u = new URL(address);
  return new Promise((resolve, reject) => {
    const req = request({ host: "127.0.0.1", port: u.port, path: u.pathname + u.search,
      headers: { Host: u.host, ...headers } }, (res) => {
      let data = "";
      res.on("data", (d) => (data += d));
      res.on("end", () => resolve({ status: res.statusCode, body: data }));
    });
    req.on("error", reject);
    req.end();
  });
}

// The main page through its one-time address, as the player's browser opens it: the page, then
// its bridge script, which alone carries the window's token; the address opens it once only.
export async function openMainPage(main) {
  const page = await fetchPage(main.open, { "Sec-Fetch-Site": "none", "Sec-Fetch-Dest": "document" });
  const key = /\/__qlm\/bridge\.js\?load=([0-9a-f]{64})/.exec(page.body)?.[1];
  if (page.status !== 200 || !key) throw new Error("the main page did not open: " + page.status);
  const bridge = await fetchPage(`${main.url}/__qlm/bridge.js?load=${key}`,
    { "Sec-Fetch-Site": "same-origin", "Sec-Fetch-Dest": "script" });
  if (!bridge.body.includes(main.token)) throw new Error("the page's bridge carries no token");
  const again = await fetchPage(main.open, { "Sec-Fetch-Site": "none" });
  if (again.status !== 403) throw new Error("the one-time address opened the page twice: " + again.status);
}

function stop(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  child.kill("SIGTERM");
  return Promise.race([
    new Promise((r) => child.once("exit", r)),
    new Promise((r) => setTimeout(() => { child.kill("SIGKILL"); r(); }, 5000)),
  ]);
}

async function main() {
  const launcherProgram = argument("--launcher");
  const networkProgram = argument("--network");
  const check = process.argv.includes("--check");
  if (!launcherProgram || !networkProgram) {
    console.error("usage: node scripts/demo_network.mjs --launcher PATH --network PATH [--stand-in-game PATH] [--check]");
    process.exit(2);
  }
  const folder = mkdtempSync(path.join(tmpdir(), "qlm-demo-"));
  let network;
  let launcher;
  let code = 0;
  const finish = async () => {
    await stop(launcher);
    await stop(network?.child);
    rmSync(folder, { recursive: true, force: true });
  };
  process.on("SIGINT", () => finish().then(() => process.exit(130)));
  process.on("SIGTERM", () => finish().then(() => process.exit(143)));
  try {
    network = await startDemoNetwork(networkProgram, folder, { standInGame: argument("--stand-in-game") });
    const env = demoEnvironment(network.info, folder);
    seedDemoServers(network.info, env);
    const readyFile = path.join(folder, "launcher-ready.json");
    if (check) {
      env.QLM_WEBVIEW = "headless";
      env.QLM_HEADLESS_READY = readyFile;
      delete env.DISPLAY;
      delete env.WAYLAND_DISPLAY;
    }
    console.log("QUILLMOR demo network");
    console.log(`  account  ${DEMO_ACCOUNT.email}  password ${DEMO_ACCOUNT.password}`);
    console.log(`  e-mail code for new accounts: 246810; second-step code: 123456`);
    console.log(`  services ${JSON.stringify(network.info.services)}`);
    launcher = spawn(launcherProgram, [], { env, stdio: check ? ["ignore", "pipe", "pipe"] : "inherit" });
    let output = "";
    launcher.stdout?.on("data", (d) => (output += d));
    launcher.stderr?.on("data", (d) => (output += d));
    const ended = new Promise((r) => launcher.once("exit", (c) => r(c ?? 1)));
    if (!check) {
      code = await ended;
      return;
    }
    const ready = await waitFor(() => {
      if (launcher.exitCode !== null) throw new Error("the launcher exited early:\n" + output);
      return existsSync(readyFile) && readJson(readyFile);
    }, "the launcher's ready file");
    const main = ready.windows.main;
    await openMainPage(main);
    console.log("demo check: the main page opened once through its one-time address");
    const signIn = await invoke(main, "qlmid_login", { email: DEMO_ACCOUNT.email, password: DEMO_ACCOUNT.password });
    if (signIn.status !== 200) throw new Error("demo sign-in refused: " + JSON.stringify(signIn.value));
    const session = await invoke(main, "qlmid_session");
    const accountId = session.value?.account?.account_id ?? session.value?.account?.accountId;
    if (session.status !== 200 || accountId !== DEMO_ACCOUNT.accountId)
      throw new Error("no demo session after sign-in: " + JSON.stringify(session.value));
    console.log(`demo check: signed in as ${accountId}`);
    // The seeded local server answers its status once chosen and its warning accepted.
    const id = DEMO_LOCAL_SERVER.id;
    const listed = await invoke(main, "list_servers");
    if (!listed.value?.some?.((r) => r.id === id && r.kind === "local"))
      throw new Error("the demo's local server is not listed: " + JSON.stringify(listed.value));
    await invoke(main, "select_server", { serverId: id });
    await invoke(main, "acknowledge_local_server", { serverId: id, remember: false });
    const status = await invoke(main, "native_get_server_status", { serverId: id });
    await invoke(main, "select_server", { serverId: "official" });
    if (status.status !== 200 || status.value?.online !== true)
      throw new Error("the demo's local server does not answer: " + JSON.stringify(status.value));
    console.log(`demo check: ${DEMO_LOCAL_SERVER.name} online, build ${status.value.supportedBuildChangelist}`);
  } catch (e) {
    console.error(String(e?.stack ?? e));
    code = 1;
  } finally {
    await finish();
  }
  process.exit(code);
}

if (import.meta.url === `file://${process.argv[1]}`) await main();
