import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { statSync } from "node:fs";
import { startFakeNetwork } from "./fake_network.mjs";
import { artefactPath, launchBrowser, openWindow, startLauncher, waitForWindow } from "./launcher_harness.mjs";

let fakes;
let launcher;
let browser;
let main;

before(async () => {
  fakes = await startFakeNetwork();
  await fakes.addPlayer({ email: "ada@example.test", password: "pw-long-1", accountId: "acc-ada" });
  launcher = await startLauncher(fakes.env);
  browser = await launchBrowser();
  main = await openWindow(browser, launcher, "main");
  await main.page.waitForFunction(() => window.__QLM_BRIDGE__ !== undefined);
  const session = await main.page.evaluate(() =>
    window.__QLM_BRIDGE__.invoke("qlmid_login", { email: "ada@example.test", password: "pw-long-1" }));
  assert.equal(session.type, "session");
});

after(async () => {
  await browser?.close();
  await launcher?.stop();
  await fakes?.stop();
});

// Starts a conversion in the main window; the answer is collected later.
async function startSpend() {
  await main.page.evaluate(() => {
    window.__spend = window.__QLM_BRIDGE__
      .invoke("pay_convert", { gameId: "gravewind", offerId: "coins-100" })
      .then((value) => ({ ok: true, value }), (error) => ({ ok: false, error }));
  });
}
const spendAnswer = () => main.page.evaluate(() => window.__spend);

test("a spend goes ahead only after the player says yes in the confirmation window", async () => {
  await startSpend();
  const info = await waitForWindow(launcher, "confirm");
  assert.notEqual(info.token, launcher.info.windows.main.token);
  const confirm = await openWindow(browser, launcher, "confirm", { viewport: { width: 460, height: 470 } });
  const { page } = confirm;
  await page.locator(".confirm-shell").waitFor();
  assert.equal(await page.title(), "Convert QLM Credits?");
  assert.equal(await page.locator(".confirm-question").textContent(),
    "Convert 10 QLM Credits into 100 Platinum in Gravewind?");
  assert.equal(await page.locator(".confirm-accept").getAttribute("data-ready"), "false");
  // The window may call its one command and nothing else.
  const refused = await page.evaluate(() =>
    window.__QLM_BRIDGE__.invoke("pay_wallet").then(() => "answered", (e) => e));
  assert.equal(refused, "Command pay_wallet not allowed by ACL");

  await page.locator('.confirm-accept[data-ready="true"]').waitFor();
  await page.evaluate(() => document.fonts.ready);
  const shot = artefactPath("spend-confirm.png");
  await page.screenshot({ path: shot });
  assert.ok(statSync(shot).size > 10000);
  await page.locator(".confirm-accept").click();

  const answer = await spendAnswer();
  assert.equal(answer.ok, true, JSON.stringify(answer));
  assert.equal(answer.value.conversionId, "0a1b2c3d-4e5f-4a6b-9c7d-8e9fa0b1c2d3");
  await waitForWindow(launcher, "confirm", { gone: true });
  await confirm.context.close();
});

test("a decline spends nothing", async () => {
  await new Promise((r) => setTimeout(r, 1100));  // the prompt slot's pause after the last prompt
  await startSpend();
  const confirm = await openWindow(browser, launcher, "confirm");
  await confirm.page.locator(".confirm-shell").waitFor();
  await confirm.page.keyboard.press("Enter");  // the focus rests on the decline button
  const answer = await spendAnswer();
  assert.deepEqual(answer, { ok: false, error: { code: "PAY_NOT_CONFIRMED", status: 0 } });
  await waitForWindow(launcher, "confirm", { gone: true });
  await confirm.context.close();
});
