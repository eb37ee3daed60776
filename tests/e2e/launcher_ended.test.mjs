// The main page after the launcher has ended, in Chromium against the real launcher headless: the
// player signs in, presses the title bar's Close, the launcher ends, and the page that stays open
// in the browser says the launcher has closed instead of still showing the signed-in screens. In
// English and in Brazilian Portuguese; a screenshot of each lands in the test artefacts.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { startLauncher, launchBrowser, openWindow, artefactPath } from "./launcher_harness.mjs";
import { startFakeNetwork } from "./fake_network.mjs";
import { text } from "./interface_texts.mjs";

const PLAYER = { email: "closing.player@example.test", password: "closing-pass-12", accountId: "closing-player" };
let net;
let browser;

before(async () => {
  net = await startFakeNetwork();
  await net.addPlayer(PLAYER);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await net?.stop();
});

function exited(child, ms) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve(true);
  return Promise.race([
    new Promise((r) => child.once("exit", () => r(true))),
    new Promise((r) => setTimeout(() => r(false), ms)),
  ]);
}

for (const lang of ["en", "pt-BR"]) {
  test(`[${lang}] Close ends the launcher and its page then says so, signed in no longer`, async () => {
    const t = (key, params) => text(lang, key, params);
    const launcher = await startLauncher(net.env);
    try {
      const { context, page } = await openWindow(browser, launcher, "main", { locale: lang, viewport: { width: 1120, height: 700 } });
      await page.getByLabel(t("common.email")).fill(PLAYER.email);
      await page.getByLabel(t("common.password"), { exact: true }).fill(PLAYER.password);
      await page.getByRole("button", { name: t("common.signIn"), exact: true }).click();
      await page.locator(".shell").waitFor();

      await page.getByRole("button", { name: t("shell.window.close"), exact: true }).click();
      assert.ok(await exited(launcher.child, 20000), "the launcher did not end after Close:\n" + launcher.output());
      await page.getByRole("heading", { name: t("host.ended.title") }).waitFor({ timeout: 15000 });
      await page.getByText(t("host.ended.desc")).waitFor();
      assert.equal(await page.locator(".shell").count(), 0, "the signed-in screens are still on show");
      assert.equal(await page.getByRole("button", { name: t("common.signOut") }).count(), 0);
      await page.evaluate(() => document.fonts.ready);
      await page.screenshot({ path: artefactPath(`launcher-ended-${lang}.png`) });
      await context.close();
    } finally {
      await launcher.stop();
    }
  });
}
