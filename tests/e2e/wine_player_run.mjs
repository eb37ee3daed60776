// launcher.exe under Wine in the player's own run, for the player road: no ready file, no
// scripted prompts, no record of opened addresses. The launcher opens each window itself in the
// Chromium-based browser that App Paths names: app_browser.exe, a Windows program that runs
// tests/windows_launcher/app_browser.sh (Debian's Chromium headless, which the road drives
// through its debugging port) and lives as long as it, so the launcher holds the process of the
// browser it started, as on Windows.
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, existsSync, rmSync, readlinkSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import path from "node:path";
import { findChromium } from "./launcher_harness.mjs";

const require = createRequire(path.join(process.env.QLM_WEB_DIR, "package.json"));
const { chromium } = require("playwright-core");

const WINE = process.env.QLM_WINE ?? "/usr/lib/wine/wine64";
const WINESERVER = path.join(path.dirname(WINE), "wineserver");
const APP_PATHS = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\chrome.exe";
const windowsPath = (p) => "Z:" + p.replaceAll("/", "\\");

async function until(what, check, ms) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error("timed out waiting for " + what);
    await new Promise((r) => setTimeout(r, 150));
  }
}

// A path the launcher shows ("C:\Games\Gravewind") as the Linux path Wine keeps it at.
export function linuxPathOf(shown) {
  const m = /^([A-Za-z]):\\(.*)$/.exec(shown);
  if (!m) throw new Error("not a Windows path: " + shown);
  const prefix = process.env.WINEPREFIX ?? path.join(process.env.HOME, ".wine");
  const drive = path.resolve(path.join(prefix, "dosdevices"), readlinkSync(path.join(prefix, "dosdevices", m[1].toLowerCase() + ":")));
  return path.join(drive, ...m[2].split("\\"));
}

// One set of folders for every start of the run: a second start finds what the first left.
export function wineRun({ wineLauncher, env }) {
  // A Wine prefix of the walk's own: it installs into C:\Games and turns the prefix's AppData
  // folders into links, which the run's other programs, sharing their prefix, must never meet.
  const prefix = mkdtempSync(path.join(tmpdir(), "qlm-wine-walk-prefix-"));
  process.env.WINEPREFIX = prefix;
  execFileSync(WINE, ["wineboot", "--init"], { stdio: "ignore" });
  // A crash ends with its backtrace in the output, not in a dialog that waits for a click.
  execFileSync(WINE, ["reg", "add", "HKCU\\Software\\Wine\\WineDbg", "/v", "ShowCrashDialog", "/t", "REG_DWORD", "/d", "0", "/f"], { stdio: "ignore" });
  // Z: is the machine's whole file system: as a removable drive it is never the fixed drive the
  // launcher suggests to install on, so the walk's install stays in the prefix's own C:.
  execFileSync(WINE, ["reg", "add", "HKLM\\Software\\Wine\\Drives", "/v", "z:", "/t", "REG_SZ", "/d", "floppy", "/f"], { stdio: "ignore" });
  execFileSync(WINESERVER, ["-w"], { stdio: "ignore" });
  const dir = mkdtempSync(path.join(tmpdir(), "qlm-wine-road-"));
  // The browser's profiles stay apart from the launcher's folders, which the road searches for secrets.
  const browsers = mkdtempSync(path.join(tmpdir(), "qlm-wine-browsers-"));
  execFileSync(WINE, ["reg", "add", APP_PATHS, "/ve", "/d", windowsPath(path.resolve(process.env.QLM_APP_BROWSER)), "/f"], { stdio: "ignore" });
  const seen = new Set();
  const connected = [];
  let child = null;
  let output = "";

  function launcherEnv(more = {}) {
    const launcherEnv = {
      ...process.env,
      ...env,
      ...more,
      QLM_WEBVIEW: "headless",
      APPDATA: path.join(dir, "roaming"),
      LOCALAPPDATA: path.join(dir, "local"),
      QLM_WALK_BROWSERS: browsers,
      QLM_WALK_CHROMIUM: findChromium(),
    };
    for (const name of ["QLM_HEADLESS_READY", "QLM_HEADLESS_OPENED", "QLM_HEADLESS_PROMPTS", "QLM_HEADLESS_PORT"]) delete launcherEnv[name];
    return launcherEnv;
  }

  // The next browser start the launcher made (its window's page), driven through its port.
  async function nextWindow(ms = 60000) {
    const start = await until("the launcher to open a window in the browser", () => {
      for (const name of readdirSync(browsers)) {
        const port = path.join(browsers, name, "data", "DevToolsActivePort");
        if (!seen.has(name) && existsSync(port) && readFileSync(port, "utf8").includes("\n")) {
          seen.add(name);
          return { folder: path.join(browsers, name), port: readFileSync(port, "utf8").split("\n")[0] };
        }
      }
      if (child && child.exitCode !== null) throw new Error("the launcher exited:\n" + output);
      return null;
    }, ms);
    const args = readFileSync(path.join(start.folder, "args"), "utf8").split("\n");
    const browser = await chromium.connectOverCDP(`http://127.0.0.1:${start.port}`);
    connected.push({ browser, folder: start.folder });
    const page = await until("the window's page", () => browser.contexts()[0]?.pages().find((p) => p.url().startsWith("http://127.0.0.1:")), 20000);
    await page.waitForLoadState("domcontentloaded");
    await page.bringToFront();
    return { browser, context: browser.contexts()[0], page, args };
  }

  return {
    dir,
    prefix,
    output: () => output,
    get child() {
      return child;
    },
    // Starts launcher.exe as the player does; its main window opens by itself.
    // `more`: further variables of this start.
    async start(more = {}) {
      output = "";
      child = spawn(wineLauncher, [], { env: launcherEnv(more), stdio: ["ignore", "pipe", "pipe"] });
      child.stdout.on("data", (d) => (output += d));
      child.stderr.on("data", (d) => (output += d));
      return nextWindow();
    },
    // Starts launcher.exe again while one runs: the second start hands over and ends; its exit
    // code, once it has ended (null when it did not within `ms`).
    async secondStart(ms = 60000) {
      const second = spawn(wineLauncher, [], { env: launcherEnv(), stdio: ["ignore", "pipe", "pipe"] });
      second.stdout.on("data", (d) => (output += d));
      second.stderr.on("data", (d) => (output += d));
      const code = await Promise.race([new Promise((r) => second.once("exit", (c) => r(c))), new Promise((r) => setTimeout(() => r(null), ms))]);
      if (code === null) second.kill("SIGKILL");
      return code;
    },
    nextWindow,
    async exited(ms) {
      if (!child || child.exitCode !== null || child.signalCode !== null) return true;
      return Promise.race([new Promise((r) => child.once("exit", () => r(true))), new Promise((r) => setTimeout(() => r(false), ms))]);
    },
    async stop() {
      for (const c of connected) await c.browser.close().catch(() => {});
      if (child && child.exitCode === null) {
        child.kill("SIGTERM");
        if (!(await this.exited(5000))) child.kill("SIGKILL");
      }
      for (const name of readdirSync(browsers)) {
        const pid = Number(readFileSync(path.join(browsers, name, "pid"), "utf8"));
        try {
          process.kill(pid, "SIGKILL");
        } catch {}
      }
      try {
        execFileSync(WINE, ["reg", "delete", APP_PATHS, "/f"], { stdio: "ignore" });
      } catch {}
      rmSync(dir, { recursive: true, force: true });
      rmSync(browsers, { recursive: true, force: true });
    },
    // Ends the prefix's programs and removes it, once nothing more is read from it.
    dispose() {
      try {
        execFileSync(WINESERVER, ["-k"], { stdio: "ignore" });
      } catch {}
      rmSync(prefix, { recursive: true, force: true });
    },
  };
}
