// Figures of the real launcher against the local demo network (printed, never asserted):
//   - start of the binary to the headless ready file, to the first page answer and to the
//     painted sign-in screen in Chromium;
//   - start of the binary to the mapped GTK window and to the sign-in screen's first request to
//     the account service, under Xvfb;
//   - resident memory of the core at idle after sign-in and at its peak during an install;
//   - one sync command round trip through the headless host.
//
//   node bench/launcher/launcher_bench.mjs [--launcher PATH] [--network PATH] [--runs N]
//
// Defaults: the dev build's launcher and fake network (sanitizer builds: memory and times carry
// the sanitizers' overhead).
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, mkdirSync, readFileSync, existsSync, rmSync } from "node:fs";
import { request } from "node:http";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { startDemoNetwork, demoEnvironment, invoke, DEMO_ACCOUNT } from "../../scripts/demo_network.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const arg = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : fallback;
};
const LAUNCHER = arg("--launcher", path.join(root, "build/dev/src/main/launcher"));
const NETWORK = arg("--network", path.join(root, "build/dev/tests/fakes/qlm_fake_network"));
const RUNS = Number(arg("--runs", "5"));
const require = createRequire(path.join(root, "src/ui/web/package.json"));
const { chromium } = require("playwright-core");

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const now = () => performance.now();
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const fmt = (ms) => `${ms.toFixed(1)} ms`;

async function waitFor(check, what, ms = 60000) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error("timed out waiting for " + what);
    await sleep(5);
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
  return Promise.race([new Promise((r) => child.once("exit", r)), sleep(5000).then(() => child.kill("SIGKILL"))]);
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

const rssKiB = (pid) => {
  const line = readFileSync(`/proc/${pid}/status`, "utf8").split("\n").find((l) => l.startsWith("VmRSS:"));
  return Number(line.replace(/\D+/g, ""));
};

function findChromium() {
  if (process.env.QLM_CHROMIUM) return process.env.QLM_CHROMIUM;
  return execFileSync("which", ["chromium"]).toString().trim();
}

// One launcher in fresh folders, pointed at the network.
function startLauncher(network, folder, extra) {
  const env = { ...demoEnvironment(network.info, folder), HOME: path.join(folder, "home"), ...extra };
  mkdirSync(env.HOME, { recursive: true });
  const started = now();
  const child = spawn(LAUNCHER, [], { env, stdio: "ignore" });
  return { child, started, env };
}

async function headlessStart(network, browser) {
  const folder = mkdtempSync(path.join(tmpdir(), "qlm-bench-"));
  const ready = path.join(folder, "ready.json");
  const l = startLauncher(network, folder, { QLM_WEBVIEW: "headless", QLM_HEADLESS_READY: ready, DISPLAY: "", WAYLAND_DISPLAY: "" });
  try {
    const info = await waitFor(() => existsSync(ready) && readJson(ready), "the ready file");
    const atReady = now() - l.started;
    const main = info.windows.main;
    const res = await get(main.url + "/?qlm_token=" + main.token);
    const cookie = res.headers["set-cookie"]?.[0]?.split(";")[0];
    await get(main.url + res.headers.location, { Cookie: cookie });
    const atPage = now() - l.started;
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(main.url + "/?qlm_token=" + main.token);
    await page.locator(".auth-card, form").first().waitFor({ timeout: 60000 });
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const atPainted = now() - l.started;
    await context.close();
    return { atReady, atPage, atPainted, main, child: l.child, folder };
  } catch (e) {
    await stop(l.child);
    rmSync(folder, { recursive: true, force: true });
    throw e;
  }
}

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

function windowMapped(display) {
  try {
    const tree = execFileSync("xwininfo", ["-root", "-tree", "-display", display], { stdio: ["ignore", "pipe", "ignore"] }).toString();
    return /QUILLMOR|Quillmor|quillmor/.test(tree);
  } catch {
    return false;
  }
}

async function gtkStart(network, display) {
  const folder = mkdtempSync(path.join(tmpdir(), "qlm-bench-gtk-"));
  await network.control("/clear", { service: "account" });
  const l = startLauncher(network, folder, { QLM_WEBVIEW: "gtk", DISPLAY: display, WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS: "1" });
  try {
    await waitFor(() => windowMapped(display), "the GTK window", 60000);
    const atWindow = now() - l.started;
    await waitFor(async () => (await network.control("/requests", { service: "account" })).length > 0, "the page's first request", 60000);
    const atRequest = now() - l.started;
    return { atWindow, atRequest };
  } finally {
    await stop(l.child);
    rmSync(folder, { recursive: true, force: true });
  }
}

async function main() {
  const folder = mkdtempSync(path.join(tmpdir(), "qlm-bench-net-"));
  const network = await startDemoNetwork(NETWORK, folder);
  const browser = await chromium.launch({ executablePath: findChromium(), headless: true, args: ["--disable-gpu", "--no-first-run"] });
  let xvfb;
  try {
    console.log(`launcher: ${LAUNCHER}`);
    const starts = [];
    for (let i = 0; i < RUNS; i++) {
      const run = await headlessStart(network, browser);
      starts.push(run);
      if (i < RUNS - 1) {
        await stop(run.child);
        rmSync(run.folder, { recursive: true, force: true });
      }
    }
    console.log(`headless start to ready file        median ${fmt(median(starts.map((s) => s.atReady)))}  (${RUNS} runs)`);
    console.log(`headless start to first page answer median ${fmt(median(starts.map((s) => s.atPage)))}`);
    console.log(`headless start to painted sign-in   median ${fmt(median(starts.map((s) => s.atPainted)))}`);

    // The last headless launcher stays for the memory and round-trip figures.
    const last = starts.at(-1);
    const signIn = await invoke(last.main, "qlmid_login", { email: DEMO_ACCOUNT.email, password: DEMO_ACCOUNT.password });
    if (signIn.status !== 200) throw new Error("sign-in refused: " + JSON.stringify(signIn.value));
    await sleep(3000);
    console.log(`resident memory at idle after sign-in ${(rssKiB(last.child.pid) / 1024).toFixed(1)} MiB`);

    const rounds = [];
    for (let i = 0; i < 200; i++) {
      const t0 = now();
      const r = await invoke(last.main, "qlmid_session");
      rounds.push(now() - t0);
      if (r.status !== 200) throw new Error("qlmid_session: " + JSON.stringify(r.value));
    }
    console.log(`sync command round trip (qlmid_session over the headless host) median ${fmt(median(rounds))}, ` +
      `p90 ${fmt([...rounds].sort((a, b) => a - b)[Math.floor(rounds.length * 0.9)])}`);

    // An install of the test build, slowed so it lasts long enough to sample.
    const build = JSON.parse(readFileSync(path.join(root, "tests/fixtures/base-build/files.json"), "utf8"));
    for (const f of build.arquivos) await network.control("/modules/base-fault", { sha256: f.sha256, afterBytes: 0, stallMs: 300 });
    await invoke(last.main, "game_install_start");
    let peak = 0;
    let samples = 0;
    const end = Date.now() + 60000;
    for (;;) {
      peak = Math.max(peak, rssKiB(last.child.pid));
      samples += 1;
      const job = (await invoke(last.main, "game_install_overview")).value?.job;
      if (!job || job.state !== "running" || Date.now() > end) break;
      await sleep(20);
    }
    console.log(`resident memory during an install   peak ${(peak / 1024).toFixed(1)} MiB (${samples} samples)`);
    await stop(last.child);
    rmSync(last.folder, { recursive: true, force: true });

    const x = await startXvfb();
    xvfb = x.xvfb;
    const gtk = [];
    for (let i = 0; i < Math.min(RUNS, 3); i++) gtk.push(await gtkStart(network, x.display));
    console.log(`GTK start to mapped window          median ${fmt(median(gtk.map((g) => g.atWindow)))}  (${gtk.length} runs, Xvfb)`);
    console.log(`GTK start to sign-in screen's first account request median ${fmt(median(gtk.map((g) => g.atRequest)))}`);
  } finally {
    await browser.close();
    await stop(xvfb);
    await stop(network.child);
    rmSync(folder, { recursive: true, force: true });
  }
}

await main();
