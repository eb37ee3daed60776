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
// With --check it starts the launcher headless and walks the demo through the headless host as a
// player's screens would (the check CTest runs): the demo account signs in and finds its book and
// the seeded local server; registering its address again is refused as taken; a new account
// registers, starts empty, gets the display-name step, buys credits with PIX (paid by itself a few
// seconds later), claims an in-game name of its own and befriends the seeded player, who accepts.
import { spawn } from "node:child_process";
import { mkdtempSync, mkdirSync, readFileSync, writeFileSync, existsSync, rmSync, chmodSync } from "node:fs";
import { request } from "node:http";
import { homedir, tmpdir } from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";

export const DEMO_ACCOUNT = { email: "demo@quillmor.test", password: "demo-password-1", accountId: "demo-player", displayName: "Kestrel" };
// Another player of the network, to befriend: a friend request reaches them and they accept it.
export const DEMO_FRIEND = { id: "demo-friend", name: "Marrow", state: "online", acceptsAfterMs: 4000 };
// A PIX charge of the demo is paid this long after it was made, as a payer's bank would.
export const DEMO_PIX_PAID_AFTER_MS = 5000;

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
  // A player's own name, as a real account has one: the launcher greets it, and it is the in-game
  // name the game suggests.
  await control("/account/profile", { accountId: DEMO_ACCOUNT.accountId, fields: { display_name: DEMO_ACCOUNT.displayName } });
  // Charges and founder terms dated by the clock, as the live service dates them.
  await control("/pay/live-times");
  // The overlay's first release for the installed build, whose starter program is the stand-in game.
  await control("/modules/overlay-release", { sequence: 1, tag: "demo", standInStarter: true, version: "1.14.7-ashveil.1" });
  // The payment service keeps a book per account: the demo account's starts with its credits and
  // history, a new account's empty; a conversion takes its credits and arrives, a PIX charge is
  // paid a few seconds after it was made.
  await control("/pay/keep-book", { seeded: [DEMO_ACCOUNT.accountId], settleAfterMs: DEMO_PIX_PAID_AFTER_MS });
  await control("/modules/player", DEMO_FRIEND);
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

// A command that must succeed; its answer.
async function must(window, command, args = {}) {
  const r = await invoke(window, command, args);
  if (r.status !== 200) throw new Error(`${command} refused: ${r.status} ${JSON.stringify(r.value)}`);
  return r.value;
}

// Asks until the answer passes, within a bound.
async function eventually(what, ask, ms = 30000) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await ask();
    if (value) return value;
    if (Date.now() > end) throw new Error("timed out waiting for " + what);
    await new Promise((r) => setTimeout(r, 250));
  }
}

// The demo as a new player meets it, after the demo account's own look (signed in on entry).
async function checkNewPlayer(main) {
  const wallet = await must(main, "pay_wallet");
  if (wallet?.balanceCredits !== 120) throw new Error("the demo account's book does not start at 120: " + JSON.stringify(wallet));
  await must(main, "qlmid_logout");
  const documents = await must(main, "qlmid_legal_documents");
  const consent = { termsVersion: documents.termsVersion, privacyVersion: documents.privacyVersion };
  // The demo's own address is taken: the account service says so, in a code the interface words.
  const taken = await invoke(main, "qlmid_register", { email: DEMO_ACCOUNT.email, password: "another-pass-1", consent });
  if (taken.status === 200 || taken.value?.code !== "AUTH_EMAIL_TAKEN")
    throw new Error("registering the demo's address again: " + JSON.stringify(taken));
  console.log("demo check: the demo's address is refused as already registered");

  await must(main, "qlmid_register", { email: "new.player@quillmor.test", password: "new-player-pass-1", consent });
  const signedIn = await must(main, "qlmid_verify_email", { code: "246810" });
  const account = signedIn?.account ?? (await must(main, "qlmid_session"))?.account;
  if (!account || account.accountId === DEMO_ACCOUNT.accountId || account.displayNameAssigned !== true || account.identities?.length !== 0)
    throw new Error("the new account is not a new one: " + JSON.stringify(account));
  const fresh = await must(main, "pay_wallet");
  const history = await must(main, "pay_ledger", {});
  const charges = await must(main, "pay_payments", {});
  const terms = await must(main, "pay_memberships");
  if (fresh.balanceCredits !== 0 || history.items?.length !== 0 || charges.items?.length !== 0 || (terms.items ?? terms).length !== 0)
    throw new Error("the new account does not start empty: " + JSON.stringify({ fresh, history, charges, terms }));
  console.log(`demo check: ${account.displayName} starts with no credits, history, charge or term, and a name to choose`);

  const charge = await must(main, "pay_create_charge", { packageId: "d10" });
  const made = Date.now();
  const paid = await eventually("the PIX charge to be paid", async () => {
    const status = await must(main, "pay_charge_status", { paymentId: charge.payment.paymentId });
    return status.state === "paid" && status;
  }, DEMO_PIX_PAID_AFTER_MS + 20000);
  const after = await must(main, "pay_wallet");
  if (after.balanceCredits !== paid.credits) throw new Error("the paid charge is not in the balance: " + JSON.stringify(after));
  console.log(`demo check: the PIX charge was paid after ${((Date.now() - made) / 1000).toFixed(1)} s; ${after.balanceCredits} credits`);

  // Names are each account's own: the demo account's claim leaves the new player's to choose.
  const name = await eventually("the in-game name service", async () => {
    const r = await invoke(main, "native_gamename_state", { gameId: "gravewind" });
    return r.status === 200 && r.value;
  });
  if (name.name != null) throw new Error("the new account already holds a name: " + JSON.stringify(name));
  await must(main, "native_gamename_claim", { gameId: "gravewind", name: "NewWanderer" });

  await must(main, "native_social_send_friend_request", { displayName: DEMO_FRIEND.name });
  const sentAt = Date.now();
  // The sent request is read as pending until the other player answers: the send renewed the list.
  const requests = await must(main, "native_social_requests", { forced: false });
  if (!(requests.outgoing ?? []).some((r) => r.playerId === DEMO_FRIEND.id))
    throw new Error("the sent request is not pending: " + JSON.stringify(requests));
  await eventually(`${DEMO_FRIEND.name} to accept`, async () => {
    const friends = await invoke(main, "native_social_friends", { forced: true });
    return friends.status === 200 && JSON.stringify(friends.value).includes(DEMO_FRIEND.id);
  }, DEMO_FRIEND.acceptsAfterMs + 20000);
  console.log(`demo check: ${DEMO_FRIEND.name} accepted the friend request, a friend ${((Date.now() - sentAt) / 1000).toFixed(1)} s after it was sent`);

  await must(main, "qlmid_logout");
  await must(main, "qlmid_login", { email: DEMO_ACCOUNT.email, password: DEMO_ACCOUNT.password });
  const demoName = await eventually("the demo account's in-game name", async () => {
    const r = await invoke(main, "native_gamename_state", { gameId: "gravewind" });
    return r.status === 200 && r.value;
  });
  if (demoName.name != null) throw new Error("the demo account took the new player's name: " + JSON.stringify(demoName));
  console.log("demo check: each account keeps its own in-game name");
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
    console.log(`  a PIX charge is paid ${DEMO_PIX_PAID_AFTER_MS / 1000} s after it is shown; ${DEMO_FRIEND.name} accepts friend requests`);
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
    const displayName = session.value?.account?.display_name ?? session.value?.account?.displayName;
    if (displayName !== DEMO_ACCOUNT.displayName)
      throw new Error("the demo account has no name of its own: " + JSON.stringify(session.value?.account));
    console.log(`demo check: signed in as ${accountId}`);
    console.log(`demo check: the demo account is called ${displayName}`);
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
    await checkNewPlayer(main);
  } catch (e) {
    console.error(String(e?.stack ?? e));
    code = 1;
  } finally {
    await finish();
  }
  process.exit(code);
}

// Run as a program (not imported by a test): the module's address is the script's path as a URL,
// percent-encoded, so a checkout under a folder with a space or letters beyond ASCII still runs.
if (import.meta.url === pathToFileURL(process.argv[1]).href) await main();
