// The launcher update screens in Chromium against the real core: the update notice over the shell
// (the updater's check is answered at the page's boundary; the hold reason, the last failure and
// the install reach the real core, which refuses a launcher that its installer did not install),
// the automatic-update switch in the settings, and the game's runtime section in its settings
// dialog with the real install status.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { statSync } from "node:fs";
import { startLauncher, launchBrowser, artefactPath, openAddress } from "./launcher_harness.mjs";

let launcher;
let browser;

before(async () => {
  launcher = await startLauncher();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await launcher?.stop();
});

const ipc = (name) => `**/__qlm/ipc/${encodeURIComponent(name)}`;
const json = (value) => ({ status: 200, contentType: "application/json", body: JSON.stringify(value) });

async function openShell({ locale = "en-US", autoUpdate = true } = {}) {
  const { url, token } = launcher.info.windows.main;
  const context = await browser.newContext({ locale, viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await page.route(ipc("qlmid_restore"), (route) =>
    route.fulfill(json({ account: { accountId: "acc-1", displayName: "wren" }, restrictions: [] })),
  );
  // The core holds no session of that account: a library read would end the page's sign-in.
  await page.route(ipc("library_list"), (route) => route.fulfill(json([])));
  await page.route(ipc("plugin:updater|check"), (route) =>
    route.fulfill(json({ version: "9.0.0", currentVersion: "0.0.68", date: null, body: "Faster start.\nMore" })),
  );
  if (!autoUpdate) {
    await page.addInitScript(() =>
      localStorage.setItem("quillmor.downloads.v1", JSON.stringify({ launcherAutoUpdate: false })),
    );
  }
  await page.goto(await openAddress(launcher));
  await page.locator(".shell").waitFor();
  await page.evaluate(() => document.fonts.ready);
  return { page, context };
}

async function shot(locator, name) {
  const file = artefactPath(name);
  await locator.screenshot({ path: file });
  assert.ok(statSync(file).size > 3000, name);
}

test("the notice installs by itself and shows the core's refusal with Retry", async () => {
  const { page, context } = await openShell();
  const notice = page.locator(".launcher-update-notice");
  await notice.getByText("Launcher 9.0.0 is ready").waitFor();
  // This launcher was not installed by its installer: the real core refuses before any download.
  await notice.getByText(/This copy of the launcher was not installed by its installer/).waitFor();
  await notice.getByRole("button", { name: "Retry" }).waitFor();
  await shot(page, "update-notice-refused.png");
  await context.close();
});

test("a postponed update says when it installs, in German too", async () => {
  for (const [locale, text, name] of [
    ["en-US", "Postponed by your setting. It installs by itself in 7 days, or now if you choose.", "Update now"],
    ["de-DE", "Durch deine Einstellung aufgeschoben. Es installiert sich in 7 Tagen von selbst, oder jetzt, wenn du möchtest.", "Jetzt aktualisieren"],
  ]) {
    const { page, context } = await openShell({ locale, autoUpdate: false });
    const notice = page.locator(".launcher-update-notice");
    await notice.getByText(text).waitFor();
    await notice.getByRole("button", { name }).waitFor();
    await shot(notice, `update-notice-postponed-${locale}.png`);
    await context.close();
  }
});

test("the automatic-update switch in the settings", async () => {
  const { page, context } = await openShell({ autoUpdate: false });
  await page.getByRole("button", { name: "Settings" }).click();
  await page.locator(".settings-nav-item").filter({ hasText: "Download" }).click();
  const card = page.locator(".launcher-auto-update");
  const toggle = card.getByRole("switch", { name: "Update the launcher automatically" });
  await toggle.waitFor();
  assert.equal(await toggle.getAttribute("aria-checked"), "false");
  await toggle.click();
  assert.equal(await toggle.getAttribute("aria-checked"), "true");
  assert.equal(await page.evaluate(() => JSON.parse(localStorage.getItem("quillmor.downloads.v1")).launcherAutoUpdate), true);
  await shot(card, "update-settings-switch.png");
  await context.close();
});
