// Starts the real launcher headless in a fresh set of folders and opens its pages in Debian's
// Chromium through playwright-core (never a downloaded browser).
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, mkdirSync, readFileSync, existsSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import path from "node:path";

const require = createRequire(path.join(process.env.QLM_WEB_DIR, "package.json"));
const { chromium } = require("playwright-core");

export function findChromium() {
  if (process.env.QLM_CHROMIUM) return process.env.QLM_CHROMIUM;
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("which", [name]).toString().trim();
    } catch {}
  }
  throw new Error("chromium not found on PATH (set QLM_CHROMIUM)");
}

async function waitFor(check, what, ms = 20000) {
  const end = Date.now() + ms;
  for (;;) {
    const value = check();
    if (value) return value;
    if (Date.now() > end) throw new Error("timed out waiting for " + what);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// Where no fake stands for a service, its address is a closed loopback port.
export const unreachableServices = Object.fromEntries(
  ["QLM_ACCOUNT_URL", "QLM_PAY_URL", "QLM_CONTENT_URL", "QLM_MODULE_URL"].map((name) => [name, "https://127.0.0.1:9"]),
);

// `args` are the launcher's own command-line arguments (a first-run start, say). Prompts are
// scripted (none answered unless the test names its own file); `QLM_HEADLESS_PROMPTS: null`
// starts the player's own run instead, whose prompts and windows go to the main page.
export async function startLauncher(extraEnv = {}, { args = [] } = {}) {
  const dir = mkdtempSync(path.join(tmpdir(), "qlm-e2e-"));
  const ready = path.join(dir, "ready.json");
  // Addresses the launcher opens are recorded, never handed to the system browser.
  const opened = path.join(dir, "opened.txt");
  const noPrompts = path.join(dir, "prompts.json");
  writeFileSync(noPrompts, "[]");
  const env = {
    ...process.env,
    QLM_WEBVIEW: "headless",
    QLM_HEADLESS_READY: ready,
    APPDATA: path.join(dir, "roaming"),
    LOCALAPPDATA: path.join(dir, "local"),
    XDG_RUNTIME_DIR: path.join(dir, "run"),
    QLM_HEADLESS_OPENED: opened,
    QLM_HEADLESS_PROMPTS: noPrompts,
    // A test never reaches beyond this machine: services a test does not fake answer nothing.
    ...unreachableServices,
    ...extraEnv,
  };
  for (const [name, value] of Object.entries(env)) if (value === null || value === undefined) delete env[name];
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const child = spawn(process.env.QLM_LAUNCHER, args, { env, stdio: ["ignore", "pipe", "pipe"] });
  let output = "";
  child.stdout.on("data", (d) => (output += d));
  child.stderr.on("data", (d) => (output += d));
  const info = await waitFor(() => {
    if (child.exitCode !== null) throw new Error("launcher exited early: " + output);
    if (!existsSync(ready)) return null;
    try {
      return JSON.parse(readFileSync(ready, "utf8"));
    } catch {
      return null;
    }
  }, "the ready file");
  return {
    child,
    dir,
    ready,
    opened,
    info,
    output: () => output,
    readReady: () => JSON.parse(readFileSync(ready, "utf8")),
    async stop() {
      if (child.exitCode === null) {
        child.kill("SIGTERM");
        await Promise.race([new Promise((r) => child.once("exit", r)), new Promise((r) => setTimeout(r, 5000))]);
        if (child.exitCode === null) child.kill("SIGKILL");
      }
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

export async function launchBrowser() {
  const args = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync"];
  return chromium.launch({ executablePath: findChromium(), headless: true, args });
}

// The window's one-time address from the ready file, as the player would open it. Each opens the
// page once; the host then writes the next one there, which a later call waits for.
const usedAddresses = new Set();
export async function openAddress(launcher, label = "main") {
  return waitFor(() => {
    let address;
    try {
      address = launcher.readReady().windows?.[label]?.open;
    } catch {
      return null;
    }
    if (!address || usedAddresses.has(address)) return null;
    usedAddresses.add(address);
    return address;
  }, "a fresh address of the window " + label);
}

// Opens a window's page the way the player does: its one-time address, in a context of its own.
export async function openWindow(browser, launcher, label = "main", options = {}) {
  const context = await browser.newContext(options);
  const page = await context.newPage();
  await page.goto(await openAddress(launcher, label));
  return { context, page };
}

// Where screenshots are kept after the test (the build's artefacts folder under CTest).
export function artefactPath(name) {
  const dir = process.env.QLM_E2E_ARTEFACTS ?? path.join(tmpdir(), "qlm-e2e-artefacts");
  mkdirSync(dir, { recursive: true });
  return path.join(dir, name);
}

// Waits until the ready file lists a window of that label (or, with `gone`, no longer does).
export async function waitForWindow(launcher, label, { gone = false, ms = 20000 } = {}) {
  return waitFor(() => {
    let ready;
    try {
      ready = launcher.readReady();
    } catch {
      return null;
    }
    const window = ready.windows?.[label];
    if (gone) return window ? null : true;
    return window ?? null;
  }, (gone ? "the window to close: " : "the window ") + label, ms);
}
