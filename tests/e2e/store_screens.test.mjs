// The store screens in Chromium against the real launcher headless and the fake payment service:
// the wallet pill and page, a PIX purchase followed to paid, the history's pages, and a
// conversion confirmed in the confirmation window. Screenshots land in the artefacts folder.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { statSync } from "node:fs";
import { startFakeNetwork } from "./fake_network.mjs";
import { artefactPath, launchBrowser, openWindow, startLauncher, waitForWindow, openAddress } from "./launcher_harness.mjs";
import { text } from "./interface_texts.mjs";

const PAYMENT_ID = "6f1c2d3e-4b5a-4c6d-8e7f-0123456789ab";
let fakes;
let launcher;
let browser;

before(async () => {
  fakes = await startFakeNetwork();
  await fakes.addPlayer({ email: "ada@example.test", password: "pw-long-1", accountId: "acc-ada" });
  launcher = await startLauncher(fakes.env);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await launcher?.stop();
  await fakes?.stop();
});

const answer = (method, path, body, status = 200) => fakes.control("/pay/answer", { method, path, status, body });
const payRequests = (method, path) => fakes.control("/requests", { service: "pay", method, path });
const ledgerEntry = (seq, delta, after, extra = {}) => ({
  entry_id: `9b2f0c4e-7d1a-4e3b-8c5d-6a7b8c9d0e${String(seq).padStart(2, "0")}`,
  seq, kind: "donation", delta_credits: delta, balance_after_credits: after, created_at: "2026-01-02T03:04:05Z", ...extra,
});

// The main window in a fresh browser context, signed in.
async function openMain(locale = "en-US") {
  const context = await browser.newContext({ locale, viewport: { width: 1180, height: 860 } });
  await context.grantPermissions(["clipboard-read", "clipboard-write"]);
  const page = await context.newPage();
  const { url, token } = launcher.readReady().windows.main;
  await page.goto(await openAddress(launcher));
  await page.waitForFunction(() => window.__QLM_BRIDGE__ !== undefined);
  await page.evaluate(() =>
    window.__QLM_BRIDGE__.invoke("qlmid_login", { email: "ada@example.test", password: "pw-long-1" }).catch(() => null));
  await page.reload();
  await page.locator(".shell").waitFor();
  return { context, page };
}

async function openWallet(page) {
  await page.locator('[data-testid="wallet-pill"][data-state="ready"]').waitFor();
  await page.getByTestId("wallet-pill").click();
  await page.getByTestId("wallet-balance").waitFor();
}

async function shot(target, name) {
  const page = "page" in target ? target.page() : target;
  await page.evaluate(() => document.fonts.ready);
  await page.waitForTimeout(500);
  // A screen that shows a raw text key is broken, whatever else it shows.
  const raw = await page.evaluate(() => document.body.innerText.match(/\b(?:wallet|store)\.[a-z][\w.]+/));
  assert.equal(raw, null, `raw key on ${name}`);
  const file = artefactPath(name);
  await target.screenshot({ path: file, ...("page" in target ? {} : { fullPage: true }) });
  assert.ok(statSync(file).size > 10000, name);
}

test("the pill opens the wallet page with the balance, the packages and the history", async () => {
  const { context, page } = await openMain();
  const pill = page.getByTestId("wallet-pill");
  await page.locator('[data-testid="wallet-pill"][data-state="ready"]').waitFor();
  assert.equal(await pill.locator(".wallet-pill-count").textContent(), "120");
  assert.equal(await pill.getAttribute("aria-label"), "QLM Credits: 120. Open the wallet");
  await openWallet(page);
  assert.equal(await page.getByTestId("wallet-balance").textContent(), "120 QLM Credits");
  assert.equal(await page.getByRole("radio", { name: "Pix" }).getAttribute("aria-checked"), "true");
  const pkg = page.locator('.wallet-package[data-package="d10"]');
  assert.match(await pkg.textContent(), /10 QLM Credits.*R\$\s?10\.00/);
  await page.getByText("Monthly limit: 500 credits per account", { exact: false }).waitFor();
  const rows = page.locator(".wallet-history .wallet-row");
  await rows.first().waitFor();
  assert.equal(await rows.count(), 2);
  assert.match(await rows.first().textContent(), /Donation.*\+10.*Balance: 20 credits/);
  await shot(page, "wallet-en.png");
  await context.close();
});

test("the wallet page in Brazilian Portuguese formats reais and credits for the player", async () => {
  const { context, page } = await openMain("pt-BR");
  await openWallet(page);
  assert.equal(await page.getByTestId("wallet-balance").textContent(), "120 Créditos QLM");
  assert.match(await page.locator('.wallet-package[data-package="d10"]').textContent(), /R\$\s?10,00/);
  await page.getByText(text("pt-BR", "wallet.history.title"), { exact: true }).waitFor();
  await shot(page, "wallet-pt-BR.png");
  await context.close();
});

test("buying credits with PIX shows the QR code and follows the charge until it is paid", async () => {
  // A charge that expires in half an hour, the fake's own BR Code included.
  const charge = await fakes.control("/pay/pix-payment", {});
  charge.expires_at = new Date(Date.now() + 30 * 60_000).toISOString();
  await answer("POST", "/v1/me/payments", charge, 201);
  const { context, page } = await openMain();
  await openWallet(page);
  await page.locator('.wallet-package[data-package="d10"]').click();
  assert.match(await page.getByTestId("wallet-quote").textContent(), /Total\s*R\$\s?10\.00/);
  await page.getByRole("button", { name: "Pay with Pix" }).click();

  const panel = page.locator(".wallet-charge");
  await panel.getByRole("img", { name: "Pix QR code" }).waitFor();
  assert.equal(await page.getByTestId("charge-state").textContent(), "Waiting for payment");
  assert.match(await page.getByTestId("charge-countdown").textContent(), /^Expires in (29|30):\d\d$/);
  assert.match(await panel.textContent(), /QUILLMOR NETWORK \(CNPJ 00\.000\.000\/0000-00\)/);
  const side = await panel.locator("svg.pix-qr").getAttribute("viewBox");
  assert.match(side, /^0 0 \d+ \d+$/);
  await panel.getByRole("button", { name: "Copy Pix code" }).click();
  await panel.getByRole("button", { name: "Code copied" }).waitFor();
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), charge.pix_copia_cola);
  await shot(page, "wallet-pix-en.png");

  // The service sees the money: the status poll finds the charge paid, and the page reads the
  // balance and the history again.
  await answer("GET", "/v1/me/wallet", { balance_credits: 130, hold: false, ledger_seq: 8, updated_at: "2026-01-02T03:09:05Z" });
  await answer("GET", "/v1/me/wallet/ledger", { items: [ledgerEntry(3, 10, 130), ledgerEntry(2, 10, 20), ledgerEntry(1, 10, 10)] });
  await answer("GET", `/v1/me/payments/${PAYMENT_ID}`, { ...charge, state: "paid", paid_at: "2026-01-02T03:09:05Z" });
  await page.locator('.wallet-charge[data-state="paid"]').waitFor({ timeout: 15000 });
  await panel.getByText("Paid. The credits are in your wallet.").waitFor();
  assert.equal(await page.getByTestId("charge-state").textContent(), "Paid");
  assert.equal(await panel.getByRole("img", { name: "Pix QR code" }).count(), 0);
  await page.getByTestId("wallet-balance").getByText("130 QLM Credits").waitFor();
  await page.locator(".wallet-pill-count", { hasText: "130" }).waitFor();
  // The history is read again after the balance: its newest row comes a moment later.
  await page.locator(".wallet-history .wallet-row").first().filter({ hasText: /Balance: 130 credits/ }).waitFor();
  const polls = await payRequests("GET", `/v1/me/payments/${PAYMENT_ID}`);
  assert.ok(polls.length >= 1);
  await shot(page, "wallet-pix-paid-en.png");

  await panel.getByRole("button", { name: "Close" }).click();
  await page.getByRole("button", { name: "Pay with Pix" }).waitFor({ state: "detached" });
  await page.locator(".wallet-donate").waitFor();
  await context.close();
});

test("the history reads its next page on demand", async () => {
  await answer("GET", "/v1/me/wallet/ledger", {
    items: [ledgerEntry(4, -10, 120, { kind: "conversion", game_id: "gravewind" }), ledgerEntry(3, 10, 130)],
    next_cursor: "page-2",
  });
  const { context, page } = await openMain();
  await openWallet(page);
  const history = page.locator(".wallet-history");
  await history.locator(".wallet-row").first().waitFor();
  assert.match(await history.locator(".wallet-row").first().textContent(), /Conversion · Gravewind.*\u221210/);
  await fakes.control("/script", {
    service: "pay", method: "GET", path: "/v1/me/wallet/ledger", status: 200,
    body: { items: [ledgerEntry(2, 10, 20), ledgerEntry(1, 10, 10, { kind: "founder_cancelled" })] },
  });
  await history.getByRole("button", { name: "Show more" }).click();
  await history.locator(".wallet-row").nth(3).waitFor();
  assert.equal(await history.getByRole("button", { name: "Show more" }).count(), 0);
  assert.match(await history.locator(".wallet-row").nth(3).textContent(), /Founder term returned/);
  const reads = await payRequests("GET", "/v1/me/wallet/ledger");
  assert.ok(reads.some((r) => r.target.endsWith("&cursor=page-2")), JSON.stringify(reads.map((r) => r.target)));
  await shot(history, "wallet-history-en.png");
  await context.close();
});

test("buying credits by card: the panel waits on the card window and follows the payment to paid", async () => {
  // The payment as the service writes it: open while the card window is up, then paid in 3x.
  const cardRecord = async (state, installments, extra = {}) => {
    const p = await fakes.control("/pay/pix-payment", {});
    delete p.pix_copia_cola;
    return { ...p, method: "card", amount_cents: 1100, fee_cents: 100, state,
      card: { card_mode: "mp_test", funding: "credit", installments }, ...extra };
  };
  // The Pix test left a standing Pix answer to new payments: this one starts a card payment.
  await answer("POST", "/v1/me/payments", await cardRecord("created", null), 201);
  await answer("GET", `/v1/me/payments/${PAYMENT_ID}`, await cardRecord("created", null));
  const { context, page } = await openMain();
  await openWallet(page);
  await page.getByRole("radio", { name: /^Card/ }).click();
  assert.equal(await page.getByRole("radio", { name: /^Credit card/ }).getAttribute("aria-checked"), "true");
  const pkg = page.locator('.wallet-package[data-package="d10"]');
  assert.match(await pkg.textContent(), /10 QLM Credits.*R\$\s?10\.00 \+ fee R\$\s?1\.00/);
  await pkg.click();
  assert.match(await page.getByTestId("wallet-quote").textContent(), /Total\s*R\$\s?11\.00/);
  await page.getByRole("button", { name: "Pay by card" }).click();

  const panel = page.locator(".wallet-card");
  await panel.getByText("Finish the payment in the card window.", { exact: false }).waitFor();
  assert.equal(await page.getByTestId("card-state").textContent(), "Waiting for payment");
  assert.match(await panel.textContent(), /R\$\s?10\.00 \+ fee R\$\s?1\.00.*Credit card/);
  await shot(page, "wallet-card-en.png");

  const card = await openWindow(browser, launcher, "card",
    { viewport: { width: 520, height: 780 }, ignoreHTTPSErrors: true });
  await card.page.locator(".stand-in-card").waitFor();
  await answer("GET", `/v1/me/payments/${PAYMENT_ID}`, await cardRecord("paid", 3, { paid_at: "2026-01-02T03:09:05Z" }));
  await card.page.getByRole("button", { name: /^Pay/ }).click();
  // On a failure, what the card page said instead of "paid" is the lead.
  const status = card.page.locator("#card-status");
  await card.page.locator("#card-status.ok").waitFor({ timeout: 45000 }).catch(async (e) => {
    throw new Error(`the card page says "${await status.textContent()}" (${await status.getAttribute("class")}): ${e.message}`);
  });

  await page.locator('.wallet-card[data-state="paid"]').waitFor({ timeout: 15000 });
  await panel.getByText("Paid. The credits are in your wallet.").waitFor();
  assert.match(await panel.textContent(), /Installments\s*3x/);
  assert.equal(await panel.getByRole("button", { name: "Cancel charge" }).count(), 0);
  await shot(page, "wallet-card-paid-en.png");
  await panel.getByRole("button", { name: "Close" }).click();
  await page.locator(".wallet-donate").waitFor();
  await waitForWindow(launcher, "card", { gone: true });
  await card.context.close();
  await context.close();
});
