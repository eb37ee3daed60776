// Figures of the real launcher against the local demo network, each beside its goal (printed, never
// asserted). Built by the `bench` preset: optimised, no sanitizers, dev overrides and test keys.
//
//   cmake --preset bench && cmake --build --preset bench
//   node bench/launcher/launcher_bench.mjs [--build DIR] [--runs N] [--gtk-runs N] [--only headless|gtk] [--smaps DIR]
//
// Headless: start to the ready file, to the first page answer and to the sign-in form painted in
// Chromium (and the interface's JavaScript loaded until then); memory, mapped libraries and
// threads at idle, before and after sign-in; one sync command round trip; memory during an install.
// GTK under Xvfb: start to the mapped window and to the painted sign-in screen; memory and threads
// of every process (core, web, network) at idle, before sign-in and with a signed-in session (the
// session is kept in a Secret Service of the benchmark's own D-Bus session, signed in headless,
// then restored by the window), each beside the floor: a bare WebKitGTK window with one web view
// and a small page (qlm_bare_window), started before each launcher run and measured the same way.
// Each time is the median of the runs; the machine may be shared, so the spread (lowest-highest)
// is printed beside it.
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, mkdirSync, readFileSync, readdirSync, readlinkSync, existsSync, rmSync, writeFileSync } from "node:fs";
import { deflateSync, crc32 } from "node:zlib";
import { request } from "node:http";
import { createRequire } from "node:module";
import { cpus, tmpdir, totalmem } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { startDemoNetwork, demoEnvironment, invoke, DEMO_ACCOUNT } from "../../scripts/demo_network.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const arg = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : fallback;
};
const BUILD = path.resolve(arg("--build", path.join(root, "build/bench")));
const LAUNCHER = arg("--launcher", path.join(BUILD, "src/main/launcher"));
const NETWORK = arg("--network", path.join(BUILD, "tests/fakes/qlm_fake_network"));
const PROBE = arg("--probe", path.join(BUILD, "bench/launcher/qlm_window_probe"));
const BARE = arg("--bare", path.join(BUILD, "bench/launcher/qlm_bare_window"));
const RUNS = Number(arg("--runs", "7"));
const GTK_RUNS = Number(arg("--gtk-runs", "5"));
const SMAPS = arg("--smaps", "");  // a folder: each GTK process's memory map is saved there
const ONLY = arg("--only", "");  // "headless" or "gtk": that backend's figures alone
const WITH_GTK = ONLY !== "headless";
const WITH_HEADLESS = ONLY !== "gtk";
const IDLE_MS = 3000;
const require = createRequire(path.join(root, "src/ui/web/package.json"));
const { chromium } = require("playwright-core");

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const now = () => performance.now();
const sorted = (xs) => [...xs].sort((a, b) => a - b);
const median = (xs) => sorted(xs)[Math.floor(xs.length / 2)];
const spread = (xs) => `${sorted(xs)[0].toFixed(0)}-${sorted(xs).at(-1).toFixed(0)}`;
const ms = (xs) => `${median(xs).toFixed(0)} ms (${spread(xs)})`;
const mib = (kib) => `${(kib / 1024).toFixed(1)} MiB`;

async function waitFor(check, what, limit = 60000) {
  const end = Date.now() + limit;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error("timed out waiting for " + what);
    await sleep(2);
  }
}

const readJson = (file) => {
  try {
    return JSON.parse(readFileSync(file, "utf8"));
  } catch {
    return null;
  }
};

function stop(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  child.kill("SIGTERM");
  return Promise.race([new Promise((r) => child.once("exit", r)), sleep(8000).then(() => child.kill("SIGKILL"))]);
}

function get(url, headers = {}) {
  return new Promise((resolve, reject) => {
    const u = new URL(url);
    const req = request({ host: u.hostname, port: u.port, path: u.pathname + u.search, headers: { Host: u.host, ...headers } }, (res) => {
      res.resume();
      res.on("end", () => resolve(res));
    });
    req.on("error", reject);
    req.end();
  });
}

// ---- what /proc says about a process ----

function statusOf(pid) {
  const out = {};
  for (const line of readFileSync(`/proc/${pid}/status`, "utf8").split("\n")) {
    const m = /^(\w+):\s+(\d+)/.exec(line);
    if (m) out[m[1]] = Number(m[2]);
  }
  let pss = 0;
  try {
    pss = Number(/^Pss:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"))?.[1] ?? 0);
  } catch {}
  return { rss: out.VmRSS ?? 0, anon: out.RssAnon ?? 0, file: (out.RssFile ?? 0) + (out.RssShmem ?? 0), pss, threads: out.Threads ?? 0 };
}

// User and system time of a process, in clock ticks (hundredths of a second).
function cpuTicks(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    const f = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    return Number(f[11]) + Number(f[12]);
  } catch {
    return 0;
  }
}

// Thread names, numbers folded ("qlm-task-3" counts as "qlm-task-N").
function threadNames(pid) {
  const counts = new Map();
  for (const tid of readdirSync(`/proc/${pid}/task`)) {
    let name = "?";
    try {
      name = readFileSync(`/proc/${pid}/task/${tid}/comm`, "utf8").trim().replace(/\d+$/, "N");
    } catch {}
    counts.set(name, (counts.get(name) ?? 0) + 1);
  }
  return [...counts.entries()].sort((a, b) => b[1] - a[1]).map(([n, c]) => `${c} ${n}`).join(", ");
}

// Resident memory of the system's software GL driver (Mesa's llvmpipe under Xvfb: LLVM and the
// DRI driver), which the web view's GL display loads into its processes on a machine without a GPU.
function softwareGlKiB(pid) {
  let total = 0;
  let inGl = false;
  try {
    for (const line of readFileSync(`/proc/${pid}/smaps`, "utf8").split("\n")) {
      const head = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$/.exec(line);
      if (head) inGl = /libLLVM|\/dri\/|libgallium/.test(head[1]);
      else if (inGl && line.startsWith("Rss:")) total += Number(line.split(/\s+/)[1]);
    }
  } catch {}
  return total;
}

// Where a process's proportional memory lies, by what its mappings hold (KiB). The web view's
// JavaScript heap, decoded images and layers are in its anonymous memory; frames handed to the
// window in shared memory.
const PARTS = [
  ["software GL", /libLLVM|\/dri\/|libgallium/],
  ["WebKit", /libwebkit|libjavascriptcore/],
  ["fonts", /\.(ttf|otf|woff2?|pfb|ttc)$|fontconfig|\.cache-\d+$/i],
  ["libraries", /\.so(\.|$)/],
  ["shared memory", /^\/memfd:|^\/dev\/shm|SYSV|^\/dev\/dri/],
  ["heap", /^\[heap\]$/],
  ["stacks", /^\[stack/],
  ["anonymous", /^$/],
];
function memoryParts(pid) {
  const parts = new Map();
  let part = null;
  try {
    for (const line of readFileSync(`/proc/${pid}/smaps`, "utf8").split("\n")) {
      const head = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$/.exec(line);
      if (head) {
        const name = head[1].replace(/ \(deleted\)$/, "");
        part = PARTS.find(([, re]) => re.test(name))?.[0] ?? (name.startsWith("/") ? "other files" : "other");
      } else if (part && line.startsWith("Pss:")) {
        parts.set(part, (parts.get(part) ?? 0) + Number(line.split(/\s+/)[1]));
      }
    }
  } catch {}
  return parts;
}
const describeParts = (parts) =>
  [...parts.entries()].filter(([, k]) => k >= 512).sort((a, b) => b[1] - a[1]).map(([n, k]) => `${n} ${mib(k)}`).join(", ");

function mappedLibraries(pid) {
  const libs = new Set();
  for (const line of readFileSync(`/proc/${pid}/maps`, "utf8").split("\n")) {
    const file = line.split(/\s+/)[5];
    if (file && /\.so(\.|$)/.test(file)) libs.add(path.basename(file));
  }
  const gui = [...libs].filter((l) => /gtk|gdk|webkit|javascriptcore|soup/i.test(l));
  return { count: libs.size, gui: gui.length };
}

// The process and every process below it (the web view's own processes), by kind.
function processTree(pid) {
  const parents = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      parents.set(Number(entry), ppid);
    } catch {}
  }
  const tree = [pid];
  for (let grew = true; grew; ) {
    grew = false;
    for (const [p, pp] of parents) if (tree.includes(pp) && !tree.includes(p)) (tree.push(p), (grew = true));
  }
  return tree.map((p) => {
    let exe = "?";
    try {
      exe = path.basename(readlinkSync(`/proc/${p}/exe`));
    } catch {}
    const kind = p === pid ? "core" : /WebProcess/.test(exe) ? "web" : /NetworkProcess/.test(exe) ? "network" : exe;
    return { pid: p, kind, ...statusOf(p), gl: softwareGlKiB(p), parts: memoryParts(p) };
  });
}

// The processes' resident memory with every page they share among themselves counted once, as if
// nothing else ran: a file's mapped pages (by device, inode and offset) count once at the most any
// of them holds, anonymous memory for each. Unlike the proportional sum it does not fall when
// other programs on a shared machine map the same libraries, so two trees measured minutes apart
// compare.
function soleKiB(procs) {
  const files = new Map();
  let anon = 0;
  for (const { pid } of procs) {
    let key = null;
    try {
      for (const line of readFileSync(`/proc/${pid}/smaps`, "utf8").split("\n")) {
        const head = /^[0-9a-f]+-[0-9a-f]+ \S+ (\S+) (\S+) (\d+)/.exec(line);
        if (head) key = head[3] === "0" ? null : `${head[2]} ${head[3]} ${head[1]}`;
        else if (line.startsWith("Rss:")) {
          const kib = Number(line.split(/\s+/)[1]);
          if (key === null) anon += kib;
          else files.set(key, Math.max(files.get(key) ?? 0, kib));
        }
      }
    } catch {}
  }
  return anon + [...files.values()].reduce((a, b) => a + b, 0);
}

// Resident memory summed over the processes (as the goal counts it); the proportional sum (PSS)
// beside it counts the library pages they share once.
function describeTree(procs) {
  const total = procs.reduce((s, p) => s + p.rss, 0);
  const pss = procs.reduce((s, p) => s + p.pss, 0);
  const gl = procs.reduce((s, p) => s + p.gl, 0);
  const parts = procs.map((p) => `${p.kind} ${mib(p.rss)} (${mib(p.anon)} anonymous, ${p.threads} threads)`);
  const sole = soleKiB(procs);
  return { total, pss, sole, gl, text: `${parts.join("; ")}; proportional ${mib(pss)}; alone ${mib(sole)}; of the resident memory ${mib(gl)} software GL` };
}

// Each process's memory map, for a closer look than the parts give (`--smaps DIR`).
function keepSmaps(procs, name) {
  if (!SMAPS) return;
  mkdirSync(SMAPS, { recursive: true });
  for (const p of procs) {
    try {
      writeFileSync(path.join(SMAPS, `${name}-${p.kind}.smaps`), readFileSync(`/proc/${p.pid}/smaps`));
    } catch {}
  }
}

// The proportional memory of each process, part by part.
function printParts(procs) {
  for (const p of procs) console.log(`    ${p.kind} ${mib(p.pss)} proportional: ${describeParts(p.parts)}`);
}

function findChromium() {
  if (process.env.QLM_CHROMIUM) return process.env.QLM_CHROMIUM;
  return execFileSync("which", ["chromium"]).toString().trim();
}

// ---- one launcher in fresh folders, pointed at the network ----

function startLauncher(network, folder, extra) {
  const env = { ...demoEnvironment(network.info, folder), HOME: path.join(folder, "home"), ...extra };
  mkdirSync(env.HOME, { recursive: true });
  const startNs = process.hrtime.bigint();
  const started = now();
  const child = spawn(LAUNCHER, [], { env, stdio: "ignore" });
  return { child, started, startNs, env };
}

async function headlessStart(network, browser, folder, extra = {}) {
  const ready = path.join(folder, "ready.json");
  rmSync(ready, { force: true });
  const l = startLauncher(network, folder, { QLM_WEBVIEW: "headless", QLM_HEADLESS_READY: ready, DISPLAY: "", WAYLAND_DISPLAY: "", ...extra });
  try {
    const info = await waitFor(() => existsSync(ready) && readJson(ready), "the ready file");
    const atReady = now() - l.started;
    const main = info.windows.main;
    // The page through its one-time address, as a browser opens it.
    await get(main.open);
    const atPage = now() - l.started;
    if (!browser) return { atReady, atPage, main, child: l.child };
    const context = await browser.newContext();
    const page = await context.newPage();
    const scripts = [];
    page.on("response", (r) => {
      if (r.request().resourceType() === "script") scripts.push(r.body().then((b) => b.length, () => 0));
    });
    // The address used above is spent: the ready file names the next one.
    const next = await waitFor(() => {
      const open = existsSync(ready) && readJson(ready)?.windows?.main?.open;
      return open && open !== main.open ? open : null;
    }, "the next address of the main window");
    await page.goto(next);
    await page.locator(".auth-card, form").first().waitFor({ timeout: 60000 });
    // What the page needed for its first screen; what it fetches later, once idle, is not counted.
    const started = scripts.slice();
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const atPainted = now() - l.started;
    const sizes = await Promise.all(started);
    await context.close();
    return { atReady, atPage, atPainted, scriptBytes: sizes.reduce((a, b) => a + b, 0), scriptCount: sizes.length, main, child: l.child };
  } catch (e) {
    await stop(l.child);
    throw e;
  }
}

// ---- the GTK window under Xvfb ----

async function startXvfb() {
  const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp"], { stdio: ["ignore", "ignore", "ignore", "pipe"] });
  const display = await new Promise((resolve, reject) => {
    let out = "";
    xvfb.stdio[3].on("data", (d) => {
      out += d;
      if (out.includes("\n")) resolve(":" + out.trim());
    });
    xvfb.once("exit", (c) => reject(new Error("Xvfb exited " + c)));
  });
  return { xvfb, display };
}

// A D-Bus session of the benchmark's own with an unlocked Secret Service whose files live in a
// temporary folder, so a session signed in once is restored by a later start. The keyring ends
// with its bus.
async function startSecretService() {
  const bus = spawn("dbus-daemon", ["--session", "--nofork", "--print-address=1"], { stdio: ["ignore", "pipe", "ignore"] });
  const address = await new Promise((resolve) => {
    let out = "";
    bus.stdout.on("data", (d) => {
      out += d;
      if (out.includes("\n")) resolve(out.trim());
    });
  });
  const home = mkdtempSync(path.join(tmpdir(), "qlm-bench-keyring-"));
  mkdirSync(path.join(home, "run"), { mode: 0o700 });
  const env = { ...process.env, HOME: home, XDG_DATA_HOME: path.join(home, "data"), XDG_RUNTIME_DIR: path.join(home, "run"),
    XDG_CACHE_HOME: path.join(home, "cache"), DBUS_SESSION_BUS_ADDRESS: address };
  execFileSync("sh", ["-c", "printf %s bench | gnome-keyring-daemon --unlock --components=secrets >/dev/null"], { env });
  const owned = () => {
    try {
      return /boolean true/.test(execFileSync("dbus-send", ["--session", "--print-reply", "--dest=org.freedesktop.DBus",
        "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"], { env }).toString());
    } catch {
      return false;
    }
  };
  await waitFor(owned, "the Secret Service", 10000);
  return { address, stop: async () => (await stop(bus), rmSync(home, { recursive: true, force: true })) };
}

// The window's pixels as the X server holds them, saved as a PNG beside the benchmark's build.
function windowPicture(display, name) {
  const ppm = path.join(tmpdir(), `qlm-bench-${process.pid}.ppm`);
  execFileSync(PROBE, ["--picture", ppm], { env: { ...process.env, DISPLAY: display } });
  const data = readFileSync(ppm);
  rmSync(ppm);
  const [, w, h] = /^P6 (\d+) (\d+) 255\n/.exec(data.subarray(0, 32).toString("latin1")).map(Number);
  const pixels = data.subarray(data.indexOf(10) + 1);
  const rows = Buffer.alloc((w * 3 + 1) * h);
  for (let y = 0; y < h; y++) pixels.copy(rows, y * (w * 3 + 1) + 1, y * w * 3, (y + 1) * w * 3);
  const chunk = (type, body) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(body.length, 0);
    head.write(type, 4, "latin1");
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])) >>> 0, 0);
    return Buffer.concat([head, body, crc]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0);
  ihdr.writeUInt32BE(h, 4);
  ihdr.set([8, 2, 0, 0, 0], 8);
  const file = path.join(BUILD, "bench/launcher", name);
  writeFileSync(file, Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", ihdr),
    chunk("IDAT", deflateSync(rows)), chunk("IEND", Buffer.alloc(0))]));
  return file;
}

function probe(display, startNs, title = "QUILLMOR") {
  const child = spawn(PROBE, [String(startNs), title, "60000"], { env: { ...process.env, DISPLAY: display }, stdio: ["ignore", "pipe", "inherit"] });
  const seen = {};
  const done = new Promise((resolve) => {
    let out = "";
    child.stdout.on("data", (d) => {
      out += d;
      for (const line of out.split("\n")) {
        const [what, value] = line.split(" ");
        if (what && value) seen[what] = Number(value);
      }
    });
    child.once("exit", (code) => resolve(code === 0 ? seen : null));
  });
  return done;
}

async function gtkStart(network, display, folder, extra = {}) {
  const l = startLauncher(network, folder, { QLM_WEBVIEW: "gtk", DISPLAY: display, WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS: "1", ...extra });
  const seen = await probe(display, l.startNs);
  if (!seen) {
    await stop(l.child);
    throw new Error("the GTK window did not paint its sign-in screen");
  }
  return { atMapped: seen.mapped, atPainted: seen.painted, child: l.child };
}

// The floor: a bare WebKitGTK window with one web view and a small page, painted as the launcher
// paints, in fresh folders of its own.
async function bareStart(display, folder, extra = {}) {
  const home = path.join(folder, "home");
  const run = path.join(folder, "run");
  mkdirSync(home, { recursive: true });
  mkdirSync(run, { recursive: true, mode: 0o700 });
  const env = { ...process.env, HOME: home, XDG_RUNTIME_DIR: run, DISPLAY: display, WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS: "1", ...extra };
  const startNs = process.hrtime.bigint();
  const child = spawn(BARE, ["QUILLMOR floor"], { env, stdio: "ignore" });
  const seen = await probe(display, startNs, "QUILLMOR floor");
  if (!seen) {
    await stop(child);
    throw new Error("the bare WebKitGTK window did not paint its page");
  }
  return { atMapped: seen.mapped, atPainted: seen.painted, child };
}

// ---- the report ----

const rows = [];
function row(figure, before, measured, goal, note = "") {
  rows.push({ figure, before, measured, goal, note });
  console.log(`  ${figure}: ${measured}   [goal ${goal}; before ${before}]${note ? "   " + note : ""}`);
}

function printTable() {
  const w = [0, 0, 0, 0];
  const cells = rows.map((r) => [r.figure, r.measured, r.goal, r.before]);
  for (const c of cells) c.forEach((v, i) => (w[i] = Math.max(w[i], v.length)));
  const line = (c) => c.map((v, i) => v.padEnd(w[i])).join(" | ");
  console.log("\n" + line(["figure", "now", "goal", "before"]));
  console.log(w.map((n) => "-".repeat(n)).join("-|-"));
  for (const c of cells) console.log(line(c));
}

async function headlessPhase(network, browser) {
  console.log(`headless (${RUNS} runs)`);
  const runs = [];
  for (let i = 0; i < RUNS; i++) {
    const folder = mkdtempSync(path.join(tmpdir(), "qlm-bench-"));
    const run = await headlessStart(network, browser, folder);
    run.folder = folder;
    runs.push(run);
    if (i < RUNS - 1) {
      await stop(run.child);
      rmSync(folder, { recursive: true, force: true });
    }
  }
  // The first run reads the program from disk; the others find it in the page cache.
  const warm = runs.length > 1 ? runs.slice(1) : runs;
  row("headless start to ready file (warm)", "125-166 ms", ms(warm.map((r) => r.atReady)), "≤ 40 ms", `first run ${runs[0].atReady.toFixed(0)} ms`);
  console.log(`  headless start to first page answer: ${ms(warm.map((r) => r.atPage))}`);
  row("headless: start to sign-in form painted in Chromium", "≈ 5 s (dev), 3.2 s a reload", ms(warm.map((r) => r.atPainted)), "≤ 1 s");
  row("interface JavaScript parsed at start", "1.24 MB + 247 KB", `${(runs.at(-1).scriptBytes / 1e3).toFixed(0)} KB in ${runs.at(-1).scriptCount} scripts`, "≤ 500 KB");

  const last = runs.at(-1);
  await sleep(IDLE_MS);
  const idle = statusOf(last.child.pid);
  const libs = mappedLibraries(last.child.pid);
  row("headless idle resident memory", "60 MiB", `${mib(idle.rss)} (${mib(idle.anon)} anonymous, ${mib(idle.file)} file)`, "≤ 25 MiB",
    `${libs.count} libraries mapped, ${libs.gui} of GTK/WebKit`);
  row("threads at idle (headless)", "118", String(idle.threads), "≤ 16", threadNames(last.child.pid));

  const signIn = await invoke(last.main, "qlmid_login", { email: DEMO_ACCOUNT.email, password: DEMO_ACCOUNT.password });
  if (signIn.status !== 200) throw new Error("sign-in refused: " + JSON.stringify(signIn.value));
  await sleep(IDLE_MS);
  const signedIn = statusOf(last.child.pid);
  console.log(`  after sign-in, idle: ${mib(signedIn.rss)} (${mib(signedIn.anon)} anonymous), ${signedIn.threads} threads: ${threadNames(last.child.pid)}`);

  const rounds = [];
  for (let i = 0; i < 200; i++) {
    const t0 = now();
    const r = await invoke(last.main, "qlmid_session");
    rounds.push(now() - t0);
    if (r.status !== 200) throw new Error("qlmid_session: " + JSON.stringify(r.value));
  }
  row("sync command round trip (headless host)", "0.61 ms", `${median(rounds).toFixed(2)} ms median, p90 ${sorted(rounds)[Math.floor(rounds.length * 0.9)].toFixed(2)} ms`, "keep");

  // An install of the test build, slowed so it lasts long enough to sample.
  const build = JSON.parse(readFileSync(path.join(root, "tests/fixtures/base-build/files.json"), "utf8"));
  for (const f of build.arquivos) await network.control("/modules/base-fault", { sha256: f.sha256, afterBytes: 0, stallMs: 300 });
  await invoke(last.main, "game_install_start");
  let peak = 0;
  let peakThreads = 0;
  const end = Date.now() + 60000;
  for (;;) {
    const s = statusOf(last.child.pid);
    peak = Math.max(peak, s.rss);
    peakThreads = Math.max(peakThreads, s.threads);
    const job = (await invoke(last.main, "game_install_overview")).value?.job;
    if (!job || job.state !== "running" || Date.now() > end) break;
    await sleep(20);
  }
  await network.control("/modules/base-fault", {});
  console.log(`  during an install: peak ${mib(peak)}, up to ${peakThreads} threads`);
  await sleep(IDLE_MS * 2);
  const after = statusOf(last.child.pid);
  console.log(`  idle again after the install: ${mib(after.rss)}, ${after.threads} threads: ${threadNames(last.child.pid)}`);
  await stop(last.child);
  rmSync(last.folder, { recursive: true, force: true });
}

async function gtkPhase(network) {
  const x = await startXvfb();
  const secrets = await startSecretService();
  const bus = { DBUS_SESSION_BUS_ADDRESS: secrets.address };
  try {
    console.log(`GTK under Xvfb (${GTK_RUNS} runs)`);
    const runs = [];
    const floors = [];
    let idle = null;
    let floorIdle = null;
    for (let i = 0; i < GTK_RUNS; i++) {
      // The floor beside each launcher run, so both meet the machine as loaded.
      const bareFolder = mkdtempSync(path.join(tmpdir(), "qlm-bench-bare-"));
      const bare = await bareStart(x.display, bareFolder, bus);
      floors.push(bare);
      if (i === GTK_RUNS - 1) {
        await sleep(IDLE_MS * 2);
        const tree = processTree(bare.child.pid);
        floorIdle = { tree, ...describeTree(tree) };
        keepSmaps(tree, "floor");
      }
      await stop(bare.child);
      rmSync(bareFolder, { recursive: true, force: true });
      const folder = mkdtempSync(path.join(tmpdir(), "qlm-bench-gtk-"));
      const run = await gtkStart(network, x.display, folder, bus);
      runs.push(run);
      if (i === GTK_RUNS - 1) {
        await sleep(IDLE_MS);
        console.log(`  picture of the sign-in screen: ${windowPicture(x.display, "gtk-sign-in.png")}`);
        const tree = processTree(run.child.pid);
        idle = { tree, described: describeTree(tree), threads: threadNames(run.child.pid) };
      }
      await stop(run.child);
      rmSync(folder, { recursive: true, force: true });
    }
    const warm = runs.length > 1 ? runs.slice(1) : runs;
    const warmFloors = floors.length > 1 ? floors.slice(1) : floors;
    console.log(`  GTK start to mapped window: ${ms(warm.map((r) => r.atMapped))}`);
    console.log(`  floor (bare WebKitGTK window) start to mapped window: ${ms(warmFloors.map((r) => r.atMapped))}`);
    row("GTK start to the painted sign-in screen", "640 ms", ms(warm.map((r) => r.atPainted)), "≤ 600 ms",
      `floor painted ${ms(warmFloors.map((r) => r.atPainted))}`);
    const floor = floorIdle;
    console.log(`  floor idle: ${mib(floor.total)}: ${floor.text}`);
    printParts(floorIdle.tree);
    const before = idle.described;
    console.log(`  GTK idle before sign-in: ${mib(before.total)}: ${before.text}`);
    printParts(idle.tree);

    // Signed in headless once, then the window restores that session from the Secret Service.
    const folder = mkdtempSync(path.join(tmpdir(), "qlm-bench-gtk-session-"));
    const first = await headlessStart(network, null, folder, bus);
    const signIn = await invoke(first.main, "qlmid_login", { email: DEMO_ACCOUNT.email, password: DEMO_ACCOUNT.password });
    if (signIn.status !== 200) throw new Error("sign-in refused: " + JSON.stringify(signIn.value));
    await stop(first.child);
    await network.control("/clear", { service: "pay" });
    const l = startLauncher(network, folder, { QLM_WEBVIEW: "gtk", DISPLAY: x.display, WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS: "1", ...bus });
    // The window restores the session: the payment service hears from the signed-in shell once
    // its wallet pill asks for the balance; then the launcher is left alone.
    const shell = async () => (await network.control("/requests", { service: "pay" })).length > 0;
    await waitFor(shell, "the signed-in shell of the restored session", 60000);
    await sleep(IDLE_MS * 2);
    console.log(`  picture of the signed-in window: ${windowPicture(x.display, "gtk-signed-in.png")}`);
    const tree = processTree(l.child.pid);
    keepSmaps(tree, "gtk");
    const signed = describeTree(tree);
    row("GTK total resident memory at idle after sign-in", "532 MiB", `${mib(signed.total)}: ${signed.text}`, "≤ 350 MiB");
    printParts(tree);
    row("GTK proportional memory after sign-in above the floor", "86 MiB (266 against 180)",
      `${mib(signed.pss - floor.pss)} (${mib(signed.pss)} against ${mib(floor.pss)})`, "≤ 50 MiB");
    row("GTK memory alone after sign-in above the floor's", "", `${mib(signed.sole - floor.sole)} (${mib(signed.sole)} against ${mib(floor.sole)})`, "≤ 50 MiB");
    row("threads at idle (GTK core)", "118", String(tree[0].threads), "≤ 16", threadNames(l.child.pid));
    // What the idle window costs in processor time (its memory pressure checks among it).
    const cpu = () => tree.map((p) => cpuTicks(p.pid));
    const t0 = cpu();
    await sleep(IDLE_MS * 5);
    const used = cpu().map((t, i) => `${tree[i].kind} ${((t - t0[i]) * 10).toFixed(0)} ms`);
    console.log(`  processor time over ${(IDLE_MS * 5) / 1000} s idle after sign-in: ${used.join(", ")}`);
    await stop(l.child);
    rmSync(folder, { recursive: true, force: true });
  } finally {
    await secrets.stop();
    await stop(x.xvfb);
  }
}

async function main() {
  console.log(`launcher: ${LAUNCHER}`);
  console.log(`machine: ${cpus().length} cores (${cpus()[0]?.model ?? "?"}), ${(totalmem() / 2 ** 30).toFixed(0)} GiB, load ${readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ")}`);
  const folder = mkdtempSync(path.join(tmpdir(), "qlm-bench-net-"));
  const network = await startDemoNetwork(NETWORK, folder);
  const browser = await chromium.launch({ executablePath: findChromium(), headless: true, args: ["--disable-gpu", "--no-first-run"] });
  try {
    if (WITH_HEADLESS) await headlessPhase(network, browser);
    if (WITH_GTK) await gtkPhase(network);
    printTable();
  } finally {
    await browser.close();
    await stop(network.child);
    rmSync(folder, { recursive: true, force: true });
  }
}

await main();
