// The player's own headless run on a system whose opener fails (a session over a remote shell, no
// desktop to hand a browser window to): the spend confirmation is opened from the main page's
// card, which offers the window's address as a link of a new tab, and the confirmation says it is
// done once answered. Screenshots of both as test artefacts.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { chmodSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { startLauncher, launchBrowser, artefactPath, openAddress } from "./launcher_harness.mjs";
import { startFakeNetwork } from "./fake_network.mjs";
import { text } from "./interface_texts.mjs";

const t = (key, params) => text("en", key, params);

let net;
let launcher;
let browser;
let seed;
let page;

before(async () => {
  seed = mkdtempSync(path.join(tmpdir(), "qlm-e2e-nobrowser-"));
  mkdirSync(path.join(seed, "home"), { recursive: true });
  // The system's opener, as where no browser can be started: it fails.
  const bin = path.join(seed, "bin");
  mkdirSync(bin);
  writeFileSync(path.join(bin, "xdg-open"), "#!/bin/sh\necho 'xdg-open: no method available for opening' >&2\nexit 3\n");
  chmodSync(path.join(bin, "xdg-open"), 0o755);
  net = await startFakeNetwork();
  await net.addPlayer({ email: "noor@example.test", password: "pw-remote-1", accountId: "acc-remote" });
  await net.control("/account/library", { accountId: "acc-remote", entries: [{ game_id: "gravewind", added_at: "2026-03-01T10:00:00Z", link: null }] });
  launcher = await startLauncher({
    ...net.env,
    QLM_HEADLESS_PROMPTS: null,
    // Nothing records the addresses: they go to the opener above.
    QLM_HEADLESS_OPENED: null,
    PATH: `${bin}${path.delimiter}${process.env.PATH}`,
    HOME: path.join(seed, "home"),
  });
  browser = await launchBrowser();
  const context = await browser.newContext({ locale: "en", viewport: { width: 1120, height: 700 } });
  // As a browser that lets no script close a tab it did not open (a tab with a history, or a
  // browser's own rule): the tab stays, and what it shows is what the player sees.
  await context.addInitScript(() => {
    window.close = () => {
      window.__closeAsked = true;
    };
  });
  page = await context.newPage();
  await page.goto(await openAddress(launcher));
  await page.getByLabel(t("common.email")).fill("noor@example.test");
  await page.getByLabel(t("common.password"), { exact: true }).fill("pw-remote-1");
  await page.getByRole("button", { name: t("common.signIn"), exact: true }).click();
  await page.locator(".shell").waitFor();
});

after(async () => {
  await browser?.close();
  await launcher?.stop();
  await net?.stop();
  if (seed) rmSync(seed, { recursive: true, force: true });
});

async function shot(target, name) {
  await target.evaluate(() => document.fonts.ready);
  await target.screenshot({ path: artefactPath(`${name}.png`) });
}

test("a conversion is confirmed from the card's link when the system cannot open the window", async () => {
  await page.getByRole("navigation", { name: t("shell.nav.aria") }).getByRole("button", { name: new RegExp(`^${t("shell.nav.library")}`) }).click();
  await page.getByRole("button", { name: t("gamePage.open", { name: "Gravewind" }) }).click();
  const convert = page.getByTestId("convert-section");
  await convert.waitFor();
  await convert.locator('[data-offer="coins-100"]').getByRole("button", { name: t("wallet.convert.button") }).click();
  const card = page.getByRole("region", { name: t("host.window.region") }).locator('[data-label="confirm"]');
  await card.getByText(t("host.window.offered", { name: t("host.window.confirm") })).waitFor();
  const link = card.getByRole("link", { name: t("host.window.open") });
  assert.match(await link.getAttribute("href"), /^http:\/\/127\.0\.0\.1:\d+\/\?qlm_open=[0-9a-f]{64}$/);
  await page.waitForTimeout(400);  // the card's entrance
  await shot(page, "host-no-browser-card");
  assert.ok(launcher.output().includes("headless host: the confirm window could not be opened"));

  const [popup] = await Promise.all([page.context().waitForEvent("page"), link.click()]);
  await popup.locator(".confirm-shell").waitFor();
  assert.equal(await popup.title(), "Convert QLM Credits?");
  await card.getByText(t("host.window.shown", { name: t("host.window.confirm") })).waitFor();
  await popup.locator('.confirm-accept[data-ready="true"]').waitFor();
  await popup.locator(".confirm-accept").click();
  // The tab outlives its window: it says the question is done with.
  const done = popup.getByRole("status");
  await done.getByText(t("confirm.done.accepted")).waitFor();
  for (const button of await popup.getByRole("button").all()) assert.equal(await button.isDisabled(), true);
  await shot(popup, "host-no-browser-confirm-done");

  await card.waitFor({ state: "detached" });
  const delivered = t("wallet.convert.delivered", { quantity: "100", currency: t("wallet.currency.platinum") });
  const taken = t("wallet.conversion.state.pending", { credits: "10", quantity: "100", currency: t("wallet.currency.platinum") });
  await convert.getByText(new RegExp(`^(${delivered}|${taken})$`)).waitFor();
  assert.equal(await convert.getByRole("alert").count(), 0);
});
