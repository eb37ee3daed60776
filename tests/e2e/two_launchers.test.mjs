// Two launchers, each with folders of its own, signed in to one account on one fake network: each
// has its own account session and device, so the second sign-in leaves the first launcher's game
// services working; when the other launcher signs the account out everywhere, the first one says
// so and signs out cleanly instead of asking a signed-in player to sign in.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, mkdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { startLauncher, launchBrowser, artefactPath, openAddress } from "./launcher_harness.mjs";
import { startFakeNetwork } from "./fake_network.mjs";
import { text } from "./interface_texts.mjs";

const t = (key, params) => text("en", key, params);
const PLAYER = { email: "sam@example.test", password: "pw-twice-1", accountId: "acc-twice" };

let net;
let first;
let second;
let browser;
let seed;

before(async () => {
  seed = mkdtempSync(path.join(tmpdir(), "qlm-e2e-two-"));
  mkdirSync(path.join(seed, "home"), { recursive: true });
  net = await startFakeNetwork();
  await net.addPlayer(PLAYER);
  await net.control("/account/library", { accountId: PLAYER.accountId, entries: [{ game_id: "gravewind", added_at: "2026-03-01T10:00:00Z", link: null }] });
  const env = { ...net.env, HOME: path.join(seed, "home") };
  first = await startLauncher(env);
  second = await startLauncher(env);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await first?.stop();
  await second?.stop();
  await net?.stop();
  if (seed) rmSync(seed, { recursive: true, force: true });
});

// A command through a launcher's headless host, as its page's bridge sends it.
async function invoke(launcher, command, args = {}) {
  const { url, token } = launcher.readReady().windows.main;
  const res = await fetch(`${url}/__qlm/ipc/${command}`, {
    method: "POST",
    headers: { "Content-Type": "application/json", "X-QLM-Token": token },
    body: JSON.stringify(args),
  });
  const body = await res.text();
  return { ok: res.ok, value: body ? JSON.parse(body) : null };
}

test("a second launcher's sign-in leaves the first one's game services working", async () => {
  const signIn = { email: PLAYER.email, password: PLAYER.password };
  assert.equal((await invoke(first, "qlmid_login", signIn)).value.type, "session");
  assert.equal((await invoke(second, "qlmid_login", signIn)).value.type, "session");
  // The first launcher opens its game session only now, after the second one signed in.
  const friends = await invoke(first, "native_social_friends", { forced: false });
  assert.equal(friends.ok, true, JSON.stringify(friends.value));
  assert.equal((await invoke(second, "native_social_friends", { forced: false })).ok, true);
  const tickets = await net.control("/requests", { service: "account", method: "POST", path: "/v1/launch-tickets" });
  assert.equal(tickets.length, 2);
  assert.deepEqual(new Set(tickets.map((r) => JSON.parse(r.body).purpose)), new Set(["module"]));
});

test("signed out everywhere from the other launcher, the first one signs out and says why", async () => {
  // An account with no game yet: the first launcher's page opens no game session at sign-in.
  const lee = { email: "lee@example.test", password: "pw-twice-2", accountId: "acc-lee" };
  await net.addPlayer(lee);
  const context = await browser.newContext({ locale: "en", viewport: { width: 1180, height: 760 } });
  const page = await context.newPage();
  const { url, token } = first.readReady().windows.main;
  await page.goto(await openAddress(first));
  await page.evaluate(() => window.__QLM_BRIDGE__.invoke("qlmid_logout").catch(() => null));
  await page.reload();
  await page.getByLabel(t("common.email")).fill(lee.email);
  await page.getByLabel(t("common.password"), { exact: true }).fill(lee.password);
  await page.getByRole("button", { name: t("common.signIn"), exact: true }).click();
  await page.locator(".shell").waitFor();

  // The same account on the other launcher adds the game, then signs out everywhere.
  assert.equal((await invoke(second, "qlmid_login", { email: lee.email, password: lee.password })).value.type, "session");
  await net.control("/account/library", { accountId: lee.accountId, entries: [{ game_id: "gravewind", added_at: "2026-03-01T10:00:00Z", link: null }] });
  assert.equal((await invoke(second, "qlmid_logout_all")).ok, true);

  // The library asks the account service first: not "could not be loaded" under a header that
  // shows the account, but the sign-in screen, and why.
  await page.getByRole("navigation", { name: t("shell.nav.aria") }).getByRole("button", { name: new RegExp(`^${t("shell.nav.library")}`) }).click();
  await page.getByRole("button", { name: t("common.signIn"), exact: true }).waitFor();
  await page.getByText(text("en", "error.AUTH_REFRESH_INVALID")).waitFor();
  assert.equal(await page.locator(".shell").count(), 0);
  assert.equal((await invoke(first, "qlmid_session")).value, null);
  await page.evaluate(() => document.fonts.ready);
  await page.screenshot({ path: artefactPath("two-launchers-signed-out.png") });

  // Signing in again brings the game services back.
  await page.getByLabel(t("common.email")).fill(lee.email);
  await page.getByLabel(t("common.password"), { exact: true }).fill(lee.password);
  await page.getByRole("button", { name: t("common.signIn"), exact: true }).click();
  await page.locator(".shell").waitFor();
  await invoke(first, "native_module_session_retry");
  const friends = await invoke(first, "native_social_friends", { forced: false });
  assert.equal(friends.ok, true, JSON.stringify(friends.value));
  await context.close();
});
