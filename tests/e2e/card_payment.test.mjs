import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { startFakeNetwork } from "./fake_network.mjs";
import { artefactPath, launchBrowser, openAddress, openWindow, startLauncher, waitForWindow } from "./launcher_harness.mjs";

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

const startCard = () =>
  main.page.evaluate(() =>
    window.__QLM_BRIDGE__.invoke("pay_card_start", { packageId: "d10", funding: "credit" })
      .then((value) => ({ ok: true, value }), (error) => ({ ok: false, error })));

// The card page in a browser of its own; the provider's stand-in is served by the fakes' test
// authority, which this browser context accepts.
const openCard = async (info) =>
  openWindow(browser, launcher, "card", { viewport: { width: 520, height: 780 }, ignoreHTTPSErrors: true });

test("a card payment runs end to end in the card window", async () => {
  const started = await startCard();
  assert.equal(started.ok, true, JSON.stringify(started));
  assert.equal(started.value.method, "card");
  const card = await openCard(await waitForWindow(launcher, "card"));
  const { page } = card;
  await page.locator(".stand-in-card").waitFor();
  assert.equal(await page.title(), "Donate by credit card");
  assert.equal(await page.locator("#card-summary").textContent(), "10 QLM Credits: R$ 10.00 + fee R$ 1.00 = R$ 11.00");
  assert.equal(await page.locator("#card-status").textContent(), "");
  // The payload exists only in the top-level page and cannot be replaced.
  const frozen = await page.evaluate(() => Object.isFrozen(window.__QLM_CARD__) &&
    Object.getOwnPropertyDescriptor(window, "__QLM_CARD__").writable === false);
  assert.equal(frozen, true);
  // Its page may call only its own two commands.
  const refused = await page.evaluate(() => window.__QLM_BRIDGE__.invoke("pay_wallet").then(() => "answered", (e) => e));
  assert.equal(refused, "Command pay_wallet not allowed by ACL");
  await page.evaluate(() => document.fonts.ready);
  const shot = artefactPath("card-window.png");
  await page.screenshot({ path: shot });
  assert.ok(statSync(shot).size > 10000);

  await page.getByRole("button", { name: /^Pay/ }).click();
  await page.locator("#card-status.ok").waitFor();
  assert.equal(await page.locator("#card-status").textContent(),
    "Payment approved. The credits are in your wallet. You can close this window.");
  const sent = await fakes.control("/requests", { service: "pay", method: "POST",
    path: `/v1/me/payments/${started.value.paymentId}/card` });
  assert.equal(sent.length, 1);
  assert.match(sent[0].json.token, /^[0-9a-f]{32}$/);
  assert.equal(sent[0].json.payer_email, "ada@example.test");
  await page.screenshot({ path: artefactPath("card-window-paid.png") });
  await waitForWindow(launcher, "card", { gone: true });
  await card.context.close();
});

test("a card form that fails to start offers a retry, and closing releases the payment", async () => {
  await fakes.control("/script", { service: "cardProvider", method: "GET", path: "/js/v2", status: 200,
    body: "window.MercadoPago = function () { this.bricks = function () { return { create: function () { return Promise.reject(new Error('down')); } }; }; };",
    headers: { "Content-Type": "text/javascript" } });
  const started = await startCard();
  assert.equal(started.ok, true, JSON.stringify(started));
  const card = await openCard(await waitForWindow(launcher, "card"));
  const { page } = card;
  await page.locator("#card-actions:not([hidden])").waitFor();
  assert.equal(await page.locator("#card-status").textContent(),
    "Card donations are temporarily unavailable. Nothing was charged for this attempt. If you sent a card payment before, check the wallet first, then use Pix.");
  assert.equal(await page.locator("#card-retry").textContent(), "Try again");
  await page.locator("#card-close").click();
  await waitForWindow(launcher, "card", { gone: true });
  const deadline = Date.now() + 10000;
  let cancels = [];
  while (Date.now() < deadline) {
    cancels = await fakes.control("/requests", { service: "pay", method: "POST",
      path: `/v1/me/payments/${started.value.paymentId}/cancel` });
    if (cancels.length) break;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.equal(cancels.length, 1);
  await card.context.close();
});

test("the page refuses a card of the other funding, and a reload after the token shows no form", async () => {
  const started = await startCard();
  assert.equal(started.ok, true, JSON.stringify(started));
  const cardPath = `/v1/me/payments/${started.value.paymentId}/card`;
  // The service is still processing the payment: the window stays open with its token sent.
  await fakes.control("/pay/answer", { method: "POST", path: cardPath, status: 200, body: {
    payment_id: started.value.paymentId, state: "processing", package_id: "d10", credits: 10, method: "card",
    amount_cents: 1100, fee_cents: 100, created_at: "2026-01-02T03:04:05Z",
    card: { card_mode: "mp_test", funding: "credit", installments: 1 } } });
  const before = (await fakes.control("/requests", { service: "pay", method: "POST", path: cardPath })).length;
  const card = await openCard(await waitForWindow(launcher, "card"));
  const { page } = card;
  await page.locator(".stand-in-card").waitFor();

  await page.locator('select[aria-label="Brand"]').selectOption("debelo");
  await page.getByRole("button", { name: /^Pay/ }).click();
  await page.locator("#card-status.bad").waitFor();
  assert.equal(await page.locator("#card-status").textContent(),
    "This card is not accepted for a credit donation. Use a Mastercard, Visa, Elo or American Express credit card, or start an Elo debit donation in the wallet.");
  assert.equal((await fakes.control("/requests", { service: "pay", method: "POST", path: cardPath })).length, before);

  // Another card in the same form goes through.
  await page.locator('select[aria-label="Brand"]').selectOption("visa");
  await page.getByRole("button", { name: /^Pay/ }).click();
  await page.waitForFunction(() => document.getElementById("card-status").textContent.startsWith("The payment is being processed."));
  assert.equal(await page.locator("#card-status").getAttribute("class"), "card-status");
  assert.equal((await fakes.control("/requests", { service: "pay", method: "POST", path: cardPath })).length, before + 1);

  // A reload cannot send again: the core refuses "opened", and the page says nothing of a charge.
  await page.reload();
  await page.locator("#card-status.bad").waitFor();
  assert.equal(await page.locator("#card-status").textContent(),
    "The payment could not be completed here. Check the wallet before trying again. You can close this window.");
  assert.equal(await page.locator(".stand-in-card").count(), 0);
  assert.equal(await page.locator("#card-brick").isHidden(), true);
  await page.screenshot({ path: artefactPath("card-window-reloaded.png") });

  // Signing out closes the card window; a payment whose token was sent is not cancelled.
  const cancelPath = `/v1/me/payments/${started.value.paymentId}/cancel`;
  const cancels = (await fakes.control("/requests", { service: "pay", method: "POST", path: cancelPath })).length;
  await main.page.evaluate(() => window.__QLM_BRIDGE__.invoke("qlmid_logout"));
  await waitForWindow(launcher, "card", { gone: true });
  await new Promise((r) => setTimeout(r, 300));
  assert.equal((await fakes.control("/requests", { service: "pay", method: "POST", path: cancelPath })).length, cancels);
  await card.context.close();
});

test("a start-up removes the card windows' stale profile folders and never follows a link", async () => {
  const dir = mkdtempSync(path.join(tmpdir(), "qlm-card-sweep-"));
  const root = path.join(dir, "local", "com.quillmor.launcher", "card-webview");
  const stale = path.join(root, "0123456789abcdef0123456789abcdef");
  mkdirSync(path.join(stale, "data"), { recursive: true });
  writeFileSync(path.join(stale, "data", "cookies"), "x");
  const outside = path.join(dir, "outside");
  mkdirSync(outside);
  writeFileSync(path.join(outside, "keep.txt"), "keep");
  // A link inside a stale folder is removed as a link; one named like a profile is left alone.
  symlinkSync(outside, path.join(stale, "data", "link"));
  const linked = path.join(root, "fedcba9876543210fedcba9876543210");
  symlinkSync(outside, linked);
  const upper = path.join(root, "0123456789ABCDEF0123456789ABCDEF");
  mkdirSync(upper);
  let other;
  try {
    other = await startLauncher({ ...fakes.env, LOCALAPPDATA: path.join(dir, "local") });
    const deadline = Date.now() + 10000;
    while (existsSync(stale) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
    assert.equal(existsSync(stale), false);
    assert.equal(existsSync(path.join(outside, "keep.txt")), true);
    assert.equal(existsSync(linked), true);
    assert.equal(existsSync(upper), true);
  } finally {
    await other?.stop();
    rmSync(dir, { recursive: true, force: true });
  }
});

test("the wallet follows a card payment: the way back to its window, and a cancel keeps what the charge was", async () => {
  // The player's own run: the host tells the main page of its other windows.
  const own = await startLauncher({ ...fakes.env, QLM_HEADLESS_PROMPTS: null });
  const context = await browser.newContext({ viewport: { width: 1120, height: 700 } });
  try {
    const page = await context.newPage();
    await page.goto(await openAddress(own));
    await page.waitForFunction(() => window.__QLM_BRIDGE__ !== undefined && window.__QLM_HOST__ !== undefined);
    await page.evaluate(() =>
      window.__QLM_BRIDGE__.invoke("qlmid_login", { email: "ada@example.test", password: "pw-long-1" }).catch(() => null));
    await page.reload();
    await page.locator(".shell").waitFor();
    await page.locator('[data-testid="wallet-pill"][data-state="ready"]').waitFor();
    await page.getByTestId("wallet-pill").click();
    await page.getByRole("radio", { name: /^Card/ }).click();
    await page.locator('.wallet-package[data-package="d10"]').click();
    await page.getByRole("button", { name: "Pay by card" }).click();
    const panel = page.locator(".wallet-card");
    await panel.waitFor();
    // One charge, one way of writing it: the wallet writes it as the card window does.
    const amount = "R$ 10.00 + fee R$ 1.00";
    assert.ok((await panel.textContent()).includes(amount), await panel.textContent());
    await waitForWindow(own, "card");

    // No page shows the card window yet: its card stands in the payment's panel, not in the corner.
    const inline = panel.locator('.host-window[data-label="card"]');
    await inline.getByText("The “Card payment” window is waiting for you.").waitFor();
    assert.equal(await page.locator('.host-windows:not(.host-windows-inline) .host-window[data-label="card"]').count(), 0);
    await page.screenshot({ path: artefactPath("wallet-card-waiting-window.png") });
    // Shown, then its tab closed: the way back is offered again.
    const card = await openWindow(browser, own, "card", { viewport: { width: 520, height: 780 }, ignoreHTTPSErrors: true });
    await card.page.locator(".stand-in-card").waitFor();
    await inline.getByText("The “Card payment” window is open in another browser window.").waitFor();
    await card.context.close();
    const openAgain = inline.getByRole("button", { name: "Open window" });
    await openAgain.waitFor();
    const handed = () => (existsSync(own.opened) ? readFileSync(own.opened, "utf8") : "").split("\n").filter((l) => l.includes("/?qlm_open=")).length;
    const before = handed();
    await openAgain.click();
    const deadline = Date.now() + 10000;
    while (handed() === before && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
    assert.equal(handed(), before + 1, "Open window hands the card window to the system's browser again");

    // Cancelled, the charge keeps its price, its fee and its card type.
    await panel.getByRole("button", { name: "Cancel charge" }).click();
    await page.locator('.wallet-card[data-state="cancelled"]').waitFor();
    const cancelled = await panel.textContent();
    assert.ok(cancelled.includes(amount), cancelled);
    assert.match(cancelled, /Card type\s*Credit card/);
    await waitForWindow(own, "card", { gone: true });
    assert.equal(await inline.count(), 0);
    await page.screenshot({ path: artefactPath("wallet-card-cancelled.png") });
  } finally {
    await context.close();
    await own.stop();
  }
});
