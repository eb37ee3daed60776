// The whole account road in Chromium against the real launcher headless and the account fake:
// registration, the e-mail code, sign-in, two-step, browser sign-in with consent and link
// confirmation, the captcha toast, service errors and the account page, in English and in
// Brazilian Portuguese. Screenshots of every sign-in screen and the account page land in the
// test artefacts.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, readFileSync, existsSync } from "node:fs";
import path from "node:path";
import { startLauncher, launchBrowser, openAddress } from "./launcher_harness.mjs";
import { startFakeNetwork } from "./fake_network.mjs";
import { text } from "./interface_texts.mjs";

const ARTEFACTS = process.env.QLM_E2E_ARTEFACTS ?? path.join(process.cwd(), "e2e-artefacts");
const LANGS = ["en", "pt-BR"];
let net;
let launcher;
let browser;
let opened;

before(async () => {
  mkdirSync(ARTEFACTS, { recursive: true });
  net = await startFakeNetwork();
  launcher = await startLauncher(net.env);
  opened = launcher.opened;
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await launcher?.stop();
  await net?.stop();
});

const openedLines = () => (existsSync(opened) ? readFileSync(opened, "utf8").split("\n").filter(Boolean) : []);

async function openPage(lang) {
  const context = await browser.newContext({ locale: lang, viewport: { width: 1120, height: 700 } });
  const page = await context.newPage();
  const { url, token } = launcher.readReady().windows.main;
  await page.goto(await openAddress(launcher));
  return { context, page, t: (key, params) => text(lang, key, params) };
}

async function signOut(page) {
  await page.evaluate(() => window.__QLM_BRIDGE__.invoke("qlmid_logout").catch(() => null));
}

async function shot(page, name, lang) {
  await page.evaluate(() => document.fonts.ready);
  await page.waitForTimeout(700);
  // A screen that shows a raw text key is broken, whatever else it shows.
  const raw = await page.evaluate(() => document.body.innerText.match(/\b(?:auth|account|common|profile|error|shell)\.[a-z][\w.]+/));
  assert.equal(raw, null, `raw key on ${name}`);
  await page.screenshot({ path: path.join(ARTEFACTS, `${name}-${lang}.png`) });
}

const button = (page, name) => page.getByRole("button", { name, exact: true });

// The whole sign-in card fits the window's default 1120x700, no part of it out of reach.
async function assertCardFits(page, what) {
  const fit = await page.evaluate(() => {
    const card = document.querySelector(".auth-card").getBoundingClientRect();
    const layout = document.querySelector(".auth-layout");
    return { top: card.top, bottom: card.bottom, height: innerHeight, scrolls: layout.scrollHeight > layout.clientHeight };
  });
  assert.ok(fit.top >= 0 && fit.bottom <= fit.height && !fit.scrolls, `the ${what} card runs out of the window ${JSON.stringify(fit)}`);
}

test("the register card fits the default window in every language", async () => {
  for (const lang of ["en", "pt-BR", "es", "fr", "de", "it", "pl", "ru"]) {
    const { context, page, t } = await openPage(lang);
    await button(page, t("auth.login.createAccount")).click();
    await page.getByRole("heading", { name: t("auth.register.title") }).waitFor();
    await page.evaluate(() => document.fonts.ready);
    await assertCardFits(page, `${lang} register`);
    await context.close();
  }
});

async function waitOpened(count, what) {
  for (let i = 0; i < 200; i++) {
    const lines = openedLines();
    if (lines.length > count) return lines[lines.length - 1];
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error("nothing opened for " + what);
}

// Answers the launcher's loopback sign-in receiver the way the provider's redirect would.
async function finishBrowserSignIn(provider, code, before) {
  const address = new URL(await waitOpened(before, "the browser sign-in"));
  const state = address.searchParams.get("state");
  const starts = await net.requests("POST", `/v1/oauth/${provider}/start`);
  const redirect = starts[starts.length - 1].json.redirect_uri;
  // A code of the provider's shape; its start tells the fake what to answer.
  const full = "qlmo_" + code.padEnd(43, "A");
  const res = await fetch(`${redirect}?code=${full}&state=${encodeURIComponent(state)}`);
  assert.equal(res.status, 200);
}

// Solves the captcha the launcher opened in the browser, as the widget page would.
async function solveCaptcha(before, action) {
  const widget = new URL(await waitOpened(before, "the captcha widget"));
  assert.equal(widget.pathname, "/v1/captcha/widget");
  assert.equal(widget.searchParams.get("action"), action);
  const res = await fetch(`http://127.0.0.1:${widget.searchParams.get("port")}/captcha/callback`, {
    method: "POST",
    headers: { "Content-Type": "application/x-www-form-urlencoded" },
    body: `token=solved-token&state=${encodeURIComponent(widget.searchParams.get("state"))}`,
  });
  assert.equal(res.status, 200);
  return widget;
}

for (const lang of LANGS) {
  test(`[${lang}] register, verify the e-mail code, reach the shell and the account page, sign out`, async () => {
    const { context, page, t } = await openPage(lang);
    await page.getByRole("heading", { name: t("auth.login.title") }).waitFor();
    await shot(page, "sign-in", lang);
    await button(page, t("auth.login.createAccount")).click();
    await page.getByRole("heading", { name: t("auth.register.title") }).waitFor();
    const email = `new.${lang.toLowerCase()}@example.test`;
    await page.getByLabel(t("common.email")).fill(email);
    await page.getByLabel(t("common.password"), { exact: true }).fill("correct horse");
    await page.getByLabel(t("common.confirmPassword")).fill("correct horse");
    await page.getByLabel(t("auth.consent.age", { age: 16 })).check();
    await page.locator(".consent-checks .check").nth(1).locator("input").check();
    // A ticked box shows its tick: the tick is the top layer of its background.
    const layers = await page.locator(".consent-checks .check input").first().evaluate((e) => getComputedStyle(e).backgroundImage);
    assert.match(layers, /^url\("data:image\/svg\+xml/, layers);
    await assertCardFits(page, "register");
    await shot(page, "register", lang);
    await button(page, t("auth.register.submit")).click();
    await page.getByRole("heading", { name: t("auth.code.title") }).waitFor();
    await page.getByText(t("auth.code.subtitle", { count: 6, address: email })).waitFor();
    const sent = (await net.requests("POST", "/v1/auth/register")).at(-1).json;
    assert.deepEqual(sent.consent, { terms_version: "2026-12-11", privacy_version: "2026-12-11", age_confirmed: true });
    await shot(page, "email-code", lang);
    await page.getByLabel(t("common.codeLabel", { count: 6 })).fill("24 68-10");
    await button(page, t("auth.code.verify")).click();
    await page.locator(".shell").waitFor();
    // A new account carries a name the service gave it: the display-name step asks for another.
    const prompt = page.getByRole("dialog", { name: t("account.namePrompt.title") });
    await prompt.waitFor();
    await prompt.getByText(/Wanderer\d{4}/).first().waitFor();
    await shot(page, "name-prompt", lang);
    await button(prompt, t("account.namePrompt.skip")).click();
    await prompt.waitFor({ state: "detached" });
    await page.getByTestId("profile-button").click();
    await page.locator('[data-page="account"]').waitFor();
    await page.getByText(email).first().waitFor();
    await page.getByText(t("account.status.active")).waitFor();
    await shot(page, "account", lang);
    await button(page, t("common.signOut")).click();
    await page.getByRole("heading", { name: t("auth.register.title") }).waitFor();
    // The same address again: the account service answers that it is taken, in the player's words.
    await page.getByLabel(t("common.email")).fill(email);
    await page.getByLabel(t("common.password"), { exact: true }).fill("another horse");
    await page.getByLabel(t("common.confirmPassword")).fill("another horse");
    await page.getByLabel(t("auth.consent.age", { age: 16 })).check();
    await page.locator(".consent-checks .check").nth(1).locator("input").check();
    await button(page, t("auth.register.submit")).click();
    await page.getByText(t("error.AUTH_EMAIL_TAKEN")).waitFor();
    await shot(page, "email-taken", lang);
    await context.close();
  });

  test(`[${lang}] a password reset sends the code, sets the password and returns with the notice`, async () => {
    const email = `reset.${lang.toLowerCase()}@example.test`;
    await net.addPlayer({ email, password: "old password", accountId: `reset-${lang}` });
    const { context, page, t } = await openPage(lang);
    await button(page, t("auth.login.forgot")).click();
    await page.getByRole("heading", { name: t("auth.reset.title") }).waitFor();
    await page.getByLabel(t("common.email")).fill(` ${email} `);
    await shot(page, "reset-email", lang);
    // Asking for a reset code always goes through the captcha when the launcher can show one.
    let before = openedLines().length;
    await button(page, t("auth.reset.sendCode")).click();
    await page.getByText(t("auth.captcha.waitingTitle")).waitFor();
    await solveCaptcha(before, "password_forgot");
    await page.getByRole("heading", { name: t("auth.reset.newTitle") }).waitFor();
    await page.getByText(t("auth.reset.onItsWay", { address: email })).waitFor();
    await page.getByLabel(t("common.codeLabel", { count: 6 })).fill("246810");
    await page.getByLabel(t("auth.reset.newPassword"), { exact: true }).fill("new password");
    await page.getByLabel(t("auth.reset.confirmNew")).fill("new password");
    await shot(page, "reset-code", lang);
    before = openedLines().length;
    await button(page, t("auth.reset.setPassword")).click();
    await solveCaptcha(before, "password_reset");
    await page.getByText(t("auth.reset.done")).waitFor();
    assert.equal(await page.getByLabel(t("common.email")).inputValue(), email);
    await page.getByLabel(t("common.password"), { exact: true }).fill("new password");
    await button(page, t("common.signIn")).click();
    await page.locator(".shell").waitFor();
    await signOut(page);
    await context.close();
  });

  test(`[${lang}] a two-step sign-in asks for the authenticator code`, async () => {
    const email = `mfa.${lang.toLowerCase()}@example.test`;
    await net.addPlayer({ email, password: "pw-mfa-123", accountId: `mfa-${lang}`, mfaMethods: ["totp", "recovery_code"] });
    const { context, page, t } = await openPage(lang);
    await page.getByLabel(t("common.email")).fill(email);
    await page.getByLabel(t("common.password"), { exact: true }).fill("pw-mfa-123");
    await button(page, t("common.signIn")).click();
    await page.getByRole("heading", { name: t("auth.mfa.title") }).waitFor();
    await page.getByLabel(t("auth.mfa.codeLabel")).fill("000000");
    await button(page, t("auth.code.verify")).click();
    await page.getByRole("alert").waitFor();
    assert.equal(await page.getByRole("alert").innerText(), text(lang, "error.AUTH_MFA_CODE_INVALID").trim());
    await shot(page, "two-step", lang);
    await page.getByLabel(t("auth.mfa.codeLabel")).fill("123 456");
    await button(page, t("auth.code.verify")).click();
    await page.locator(".shell").waitFor();
    await signOut(page);
    await context.close();
  });

  test(`[${lang}] a browser sign-in asks for consent, then confirms the link, through the opened address`, async () => {
    const { context, page, t } = await openPage(lang);
    await page.getByRole("heading", { name: t("auth.login.title") }).waitFor();
    await net.script("POST", "/v1/oauth/google/start", 403, { code: "AUTH_CONSENT_REQUIRED" });
    await button(page, t("auth.login.google")).click();
    await page.getByText(t("auth.consent.signInSubtitle")).waitFor();
    await page.getByLabel(t("auth.consent.age", { age: 16 })).check();
    await page.locator(".consent-checks .check").nth(1).locator("input").check();
    await shot(page, "consent", lang);
    const before = openedLines().length;
    await button(page, t("auth.consent.accept")).click();
    await page.getByText(t("auth.oauth.finishInBrowser", { provider: "Google" })).waitFor();
    await finishBrowserSignIn("google", "link", before);
    await page.getByRole("heading", { name: t("auth.link.title", { provider: "Google" }) }).waitFor();
    const start = (await net.requests("POST", "/v1/oauth/google/start")).at(-1).json;
    assert.deepEqual(start.consent, { terms_version: "2026-12-11", privacy_version: "2026-12-11", age_confirmed: true });
    await shot(page, "link-confirm", lang);
    await page.getByLabel(t("common.password"), { exact: true }).fill("pw");
    await button(page, t("auth.link.confirm", { provider: "Google" })).click();
    await page.locator(".shell").waitFor();
    await signOut(page);
    await context.close();
  });

  test(`[${lang}] a captcha shows as its toast and, solved in the browser, lets the sign-in through`, async () => {
    const email = `captcha.${lang.toLowerCase()}@example.test`;
    await net.addPlayer({ email, password: "pw-captcha", accountId: `captcha-${lang}` });
    await net.control("/account/captcha-policy", { policy: { always_required: ["login"], cutover_window: false } });
    try {
      const { context, page, t } = await openPage(lang);
      await page.getByLabel(t("common.email")).fill(email);
      await page.getByLabel(t("common.password"), { exact: true }).fill("pw-captcha");
      const before = openedLines().length;
      await button(page, t("common.signIn")).click();
      await page.getByText(t("auth.captcha.waitingTitle")).waitFor();
      await page.getByText(t("auth.captcha.everySignIn")).waitFor();
      await shot(page, "captcha-toast", lang);
      const widget = await solveCaptcha(before, "login");
      assert.equal(widget.searchParams.get("locale"), lang);
      await page.locator(".shell").waitFor();
      assert.equal(await page.getByText(t("auth.captcha.waitingTitle")).count(), 0);
      assert.equal((await net.requests("POST", "/v1/auth/login")).at(-1).json.captcha_token, "solved-token");
      await signOut(page);
      await context.close();
    } finally {
      await net.control("/account/captcha-policy", { policy: null });
    }
  });

  test(`[${lang}] the restore, securing and action screens`, async () => {
    const { context, page, t } = await openPage(lang);
    // The saved-session card: the restore answered at the page's boundary.
    await page.route("**/__qlm/ipc/qlmid_restore", (r) => r.fulfill({ status: 400, contentType: "application/json", body: JSON.stringify({ code: "CLIENT_STORE" }) }));
    await page.reload();
    await page.getByRole("heading", { name: t("auth.status.savedTitle") }).waitFor();
    await shot(page, "restore-failed", lang);
    await page.unroute("**/__qlm/ipc/qlmid_restore");
    await button(page, t("auth.status.signInAgain")).click();
    await page.getByRole("heading", { name: t("auth.login.title") }).waitFor();
    // An account taken over from the game's server: the service restricts its session.
    const email = `old.${lang.toLowerCase()}@example.test`;
    await net.addPlayer({ email, password: "pw-old-1", accountId: `old-${lang}` });
    await net.control("/account/profile", { accountId: `old-${lang}`, fields: { email_verified: false } });
    await net.script("POST", "/v1/auth/login", 200, {
      type: "session",
      access_token: "acc_" + "a".repeat(43),
      expires_in: 3600,
      refresh_token: "qlmr_" + "b".repeat(43),
      device_token: null,
      account: { account_id: `old-${lang}`, email, email_verified: false, email_verified_via: null, display_name: "Old Hand", display_name_assigned: false, display_name_change_available_at: null, locale: "en", status: "active", mfa_enabled: false, has_password: true, pending_email: null, identities: [], created_at: "2020-01-01T00:00:00Z" },
      restrictions: ["unproven_email"],
    });
    await page.getByLabel(t("common.email")).fill(email);
    await page.getByLabel(t("common.password"), { exact: true }).fill("pw-old-1");
    await button(page, t("common.signIn")).click();
    await page.getByRole("heading", { name: t("auth.restricted.title") }).waitFor();
    await shot(page, "secure-account", lang);
    await button(page, t("common.signOut")).click();
    await page.getByRole("heading", { name: t("auth.login.title") }).waitFor();
    await context.close();
  });
}

test("service errors show as their translated sentences and leave the screen usable", async () => {
  await net.addPlayer({ email: "err@example.test", password: "right-pass", accountId: "err-1" });
  for (const lang of LANGS) {
    const { context, page, t } = await openPage(lang);
    await page.getByLabel(t("common.email")).fill("err@example.test");
    await page.getByLabel(t("common.password"), { exact: true }).fill("wrong-pass");
    await button(page, t("common.signIn")).click();
    await page.getByRole("alert").waitFor();
    assert.equal(await page.getByRole("alert").innerText(), text(lang, "error.AUTH_INVALID_CREDENTIALS"));
    await net.script("POST", "/v1/auth/login", 429, { code: "RATE_LIMITED", details: { retry_after: 30 } });
    await button(page, t("common.signIn")).click();
    await page.getByText(text(lang, "error.RATE_LIMITED")).waitFor();
    // A slow answer: the button stays busy and a second press sends nothing more.
    await net.script("POST", "/v1/auth/login", 401, { code: "AUTH_INVALID_CREDENTIALS" }, { delayMs: 1500 });
    const before = (await net.requests("POST", "/v1/auth/login")).length;
    await button(page, t("common.signIn")).click();
    const busy = page.getByRole("button", { name: t("auth.login.signingIn") });
    await busy.waitFor();
    assert.equal(await busy.isDisabled(), true);
    await busy.click({ force: true }).catch(() => undefined);
    await page.getByText(text(lang, "error.AUTH_INVALID_CREDENTIALS")).waitFor();
    assert.equal((await net.requests("POST", "/v1/auth/login")).length, before + 1);
    await page.getByLabel(t("common.password"), { exact: true }).fill("right-pass");
    await button(page, t("common.signIn")).click();
    await page.locator(".shell").waitFor();
    await signOut(page);
    await context.close();
  }
});

test("a browser sign-in started twice ends the first quietly; closing the window during one leaves the launcher usable", async () => {
  const { context, page } = await openPage("en");
  await page.getByRole("heading", { name: "Sign in to QUILLMOR" }).waitFor();
  const before = openedLines().length;
  await button(page, "Continue with Discord").click();
  await page.getByText(/Finish signing in with Discord/).waitFor();
  await waitOpened(before, "the first sign-in");
  // A second sign-in ends the first one, which then ends without an error on the screen.
  await page.evaluate(() => {
    void window.__QLM_BRIDGE__.invoke("qlmid_oauth_sign_in", { provider: "google", consent: null, withCaptcha: false }).catch(() => null);
  });
  await page.getByText(/Finish signing in with Discord/).waitFor({ state: "detached" });
  assert.equal(await page.getByRole("alert").count(), 0);
  await button(page, "Continue with Discord").waitFor();
  // The window goes while the second sign-in waits; the launcher keeps answering and finishes it.
  await context.close();
  await finishBrowserSignIn("google", "ok", before + 1);
  const fresh = await openPage("en");
  await fresh.page.locator(".shell").waitFor();
  await signOut(fresh.page);
  await fresh.context.close();
});

test("the about section says the official server is not served yet and picks a local server that answers", async () => {
  await net.addPlayer({ email: "about@example.test", password: "pw-about", accountId: "about-1" });
  const { context, page, t } = await openPage("en");
  await page.getByLabel(t("common.email")).fill("about@example.test");
  await page.getByLabel(t("common.password"), { exact: true }).fill("pw-about");
  await button(page, t("common.signIn")).click();
  await page.locator(".shell").waitFor();
  // No screen adds servers: the entry is added as a page would send it.
  const invoke = (cmd, args) => page.evaluate(([c, a]) => window.__QLM_BRIDGE__.invoke(c, a), [cmd, args]);
  const rows = await invoke("add_server", { server: { kind: "local", name: "Fake LAN", backendUrl: net.ready.services.gameBackend, realmName: null } });
  const lan = rows.find((r) => r.name === "Fake LAN");
  await page.reload();
  await page.locator(".shell").waitFor();
  await page.getByRole("button", { name: "Settings" }).click();
  await page.getByRole("button", { name: "About", exact: true }).click();
  const card = page.locator(".service-card");
  // The official server is never asked (nothing is sent), so no connection was lost either.
  await card.getByRole("heading", { name: t("shell.service.unserved") }).waitFor();
  const official = t("server.kind.official");
  await card.getByText(t("shell.service.nameUnserved", { name: official }), { exact: true }).waitFor();
  await card.locator("dd").getByText(t("shell.service.state.unserved"), { exact: true }).waitFor();
  assert.equal(await card.getByText(t("shell.service.unreachable")).count(), 0);
  await shot(page, "service-status-official", "en");

  await card.getByRole("combobox", { name: t("shell.service.server") }).click();
  await page.getByRole("option", { name: "Fake LAN" }).click();
  const dialog = page.getByRole("dialog", { name: "Local server warning" });
  await dialog.waitFor();
  // Behind the open warning the server was not asked: the card waits for the answer.
  await card.getByText(t("shell.service.nameWarningFirst", { name: "Fake LAN" }), { exact: true }).waitFor();
  await card.getByRole("heading", { name: t("shell.service.unserved"), includeHidden: true }).waitFor({ state: "attached" });
  assert.equal(await card.getByText(t("shell.service.unreachable")).count(), 0);
  await shot(page, "service-status-warning-open", "en");
  await dialog.getByRole("button", { name: "I agree" }).click();
  await dialog.waitFor({ state: "detached" });
  // Accepting the warning checks the server at once.
  await card.getByRole("heading", { name: t("shell.service.online") }).waitFor({ timeout: 10000 });
  await card.getByText(t("shell.service.nameOnline", { name: "Fake LAN" }), { exact: true }).waitFor();
  await card.locator("dd").getByText("1.14.7 · 647472", { exact: true }).waitFor();
  await shot(page, "service-status-local", "en");

  await invoke("select_server", { serverId: "official" });
  await invoke("remove_server", { serverId: lan.id });
  await signOut(page);
  await context.close();
});

test("a local server added, selected, warned about, shown in the bell and the status card, then removed", async () => {
  await net.addPlayer({ email: "servers@example.test", password: "pw-servers", accountId: "servers-1" });
  const { context, page, t } = await openPage("en");
  await page.getByLabel(t("common.email")).fill("servers@example.test");
  await page.getByLabel(t("common.password"), { exact: true }).fill("pw-servers");
  await button(page, t("common.signIn")).click();
  await page.locator(".shell").waitFor();
  // No screen adds or selects servers: the commands are sent as a page would send them.
  const invoke = (cmd, args) => page.evaluate(([c, a]) => window.__QLM_BRIDGE__.invoke(c, a), [cmd, args]);
  const rows = await invoke("add_server", { server: { kind: "local", name: "Basement box", backendUrl: "http://127.0.0.1:9", realmName: null } });
  const added = rows.find((r) => r.kind === "local");
  assert.ok(added, JSON.stringify(rows));
  await invoke("select_server", { serverId: added.id });
  await page.reload();
  const dialog = page.getByRole("dialog", { name: "Local server warning" });
  await dialog.waitFor();
  await dialog.getByText("Basement box").waitFor();
  await dialog.getByText("http://127.0.0.1:9").waitFor();
  await shot(page, "local-server-warning", "en");
  await dialog.getByLabel("Don't show again for this server").check();
  await dialog.getByRole("button", { name: "I agree" }).click();
  await dialog.waitFor({ state: "detached" });
  await page.getByRole("button", { name: "Notifications: 1 new" }).click();
  await page.locator(".bell-pop [data-notice=local]").getByText("LOCAL SERVER WARNING", { exact: true }).waitFor();
  await shot(page, "bell-local-server", "en");
  await page.keyboard.press("Escape");
  await page.getByRole("button", { name: "Settings" }).click();
  await page.getByRole("button", { name: "About", exact: true }).click();
  await page.getByRole("heading", { name: /Connection lost|Checking services/ }).waitFor();
  await page.locator(".service-card dd").getByText("Basement box", { exact: true }).waitFor();
  await shot(page, "service-status", "en");
  // Accepted and remembered: a reload does not warn again.
  await page.reload();
  await page.locator(".shell").waitFor();
  await page.waitForTimeout(500);
  assert.equal(await page.getByRole("dialog", { name: "Local server warning" }).count(), 0);
  await invoke("select_server", { serverId: "official" });
  const left = await invoke("remove_server", { serverId: added.id });
  assert.equal(left.some((r) => r.id === added.id), false);
  await page.reload();
  await page.locator(".shell").waitFor();
  await page.getByRole("button", { name: "Notifications: 0 new" }).waitFor();
  await signOut(page);
  await context.close();
});
