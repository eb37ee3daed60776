// A new player's install through the screens and what the screens say after it, in Chromium
// against the real launcher headless and the fake network (account, library, the module host with
// the test build and a signed overlay release carrying both runtime libraries): while the install
// runs, pauses and continues, the install panel, the downloads footer and the sidebar card tell
// the same step; maintenance holds the cover's Play with its reason and marks the paused download;
// after the launcher's own install and the overlay, the game page names no foreign file and shows
// no tabs of sections the module does not serve, and the game's settings dialog shows the folder,
// the executable's digest and no damage, holds its actions while the runtime is verified, closes
// by its button and by a press outside it, and tells the library, which asks for the runtime.
// Screenshots in English and Brazilian Portuguese land in the test artefacts.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { startLauncher, launchBrowser, artefactPath, openAddress } from "./launcher_harness.mjs";
import { startFakeNetwork } from "./fake_network.mjs";
import { text } from "./interface_texts.mjs";

const build = JSON.parse(readFileSync(path.join(process.env.QLM_WEB_DIR, "../../../tests/fixtures/base-build/files.json"), "utf8"));
const PAK = build.arquivos.find((a) => a.path.endsWith("WindowsClient.pak")).sha256;
const SHIPPING = build.arquivos.find((a) => a.path.endsWith("Gravewind-Win64-Shipping.exe")).sha256;
const PLAYER = { email: "ash.new@example.test", password: "pw-new-install-1", accountId: "acc-new-install" };
const inMinutes = (m) => new Date(Date.now() + m * 60_000).toISOString().replace(/\.\d+Z$/, "Z");

let net;
let launcher;
let browser;
let seed;
let home;
const main = {};

before(async () => {
  seed = mkdtempSync(path.join(tmpdir(), "qlm-e2e-new-install-"));
  home = path.join(seed, "home");
  mkdirSync(home, { recursive: true });
  net = await startFakeNetwork();
  await net.addPlayer(PLAYER);
  await net.control("/account/library", { accountId: PLAYER.accountId, entries: [{ game_id: "gravewind", added_at: "2026-03-01T10:00:00Z", link: null }] });
  await net.control("/modules/overlay-release", { sequence: 1, tag: "new-install", version: "1.14.7-ashveil.1" });
  // The game is under maintenance from the start (a not-served answer would keep the launcher
  // from asking again for two minutes).
  await net.control("/modules/document", {
    path: "/maintenance",
    body: { state: "draining", playBlocked: true, serverTime: inMinutes(0), startsAt: inMinutes(-5) },
  });
  launcher = await startLauncher({ ...net.env, HOME: home });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await launcher?.stop();
  await net?.stop();
  if (seed) rmSync(seed, { recursive: true, force: true });
});

async function openPage(lang) {
  const context = await browser.newContext({ locale: lang, viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  // This release reads no account policy yet (the core refuses it); the page's boundary answers
  // the one the network will serve, whose channel the runtime check names.
  await page.route("**/__qlm/ipc/native_get_policy", (route) =>
    route.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify({ channel: "beta" }) }),
  );
  const { url, token } = launcher.readReady().windows.main;
  await page.goto(await openAddress(launcher));
  return { context, page, t: (key, params) => text(lang, key, params) };
}

async function shot(page, name) {
  await page.evaluate(() => document.fonts.ready);
  await page.waitForTimeout(400);
  // A screen that shows a raw text key is broken, whatever else it shows.
  const raw = await page.evaluate(() => document.body.innerText.match(/\b(?:gameInstall|downloads|library|games|gamePage|game|coreError)\.[a-z][\w.]+/));
  assert.equal(raw, null, `raw key on ${name}`);
  const file = artefactPath(name);
  await page.screenshot({ path: file });
  assert.ok(statSync(file).size > 20000, `${name} shows the page`);
}

const nav = (page, name) => page.locator(".nav-item").filter({ hasText: name }).click();
const footer = (page) => page.locator(".dlm-footer-text").innerText();
const card = (page) => page.locator(".download-card").innerText();
// The whole percent of a text such as "Downloading · 37%" or "Paused 1 of 1 · 37%".
const percentOf = (s) => Number(/(\d+)%/.exec(s)?.[1] ?? NaN);

test("the install runs through the screens, and the panel, footer and sidebar card tell the same step", async () => {
  const p = await openPage("en");
  main.en = p;
  const { page, t } = p;
  await page.getByLabel(t("common.email")).fill(PLAYER.email);
  await page.getByLabel(t("common.password"), { exact: true }).fill(PLAYER.password);
  await page.getByRole("button", { name: t("common.signIn"), exact: true }).click();
  await page.locator(".shell").waitFor();
  await nav(page, t("shell.nav.library"));
  await page.getByRole("heading", { name: t("gameInstall.title.setup") }).waitFor();
  assert.equal((await card(page)).includes(t("downloads.card.idleSub")), true);

  // The pak comes slowly in both runs, so the install can be seen, paused and continued.
  for (let i = 0; i < 2; i++) await net.control("/modules/base-fault", { sha256: PAK, trickleBytes: 1500, trickleMs: 250 });
  await page.getByRole("button", { name: t("gameInstall.install"), exact: true }).click();
  await page.getByText(t("gameInstall.phase.downloading")).waitFor({ timeout: 30000 });
  // The card tells the running install, never "nothing to download", with the footer's figures.
  await page.waitForFunction(
    ([name]) => document.querySelector(".download-card")?.textContent?.includes(name),
    [t("downloads.item.install", { name: "Gravewind" })],
    { timeout: 10000 },
  );
  await page.waitForFunction(() => /\d+%/.test(document.querySelector(".dlm-footer-text")?.textContent ?? ""), null, { timeout: 10000 });
  // Both tell the same step at one moment: read together in the page, since the download moves
  // on between two separate reads (the more so on a loaded machine).
  const both = () =>
    page.evaluate(() => [document.querySelector(".download-card")?.innerText ?? "", document.querySelector(".dlm-footer-text")?.innerText ?? ""]);
  let [cardText, footerText] = await both();
  for (const end = Date.now() + 20000; percentOf(cardText) !== percentOf(footerText) && Date.now() < end; ) {
    await page.waitForTimeout(100);
    [cardText, footerText] = await both();
  }
  assert.match(cardText, new RegExp(`${t("downloads.state.downloading")} · \\d+%`));
  assert.match(cardText, / of /);
  assert.equal(percentOf(cardText), percentOf(footerText), `${cardText} | ${footerText}`);
  await shot(page, "new-install-running-en.png");

  // A pause reaches the footer and the card with the panel, not one poll later.
  await page.locator(".install-panel").getByRole("button", { name: t("gameInstall.pause") }).click();
  await page.getByRole("heading", { name: t("gameInstall.title.paused") }).waitFor({ timeout: 20000 });
  const pausedAt = Date.now();
  await page.waitForFunction(
    ([paused]) =>
      document.querySelector(".dlm-footer-text")?.textContent?.startsWith(paused) &&
      document.querySelector(".download-card")?.textContent?.includes(paused),
    [t("downloads.state.paused")],
    { timeout: 4000 },
  );
  assert.ok(Date.now() - pausedAt < 4000);
  assert.equal(percentOf(await card(page)), percentOf(await footer(page)));
  await shot(page, "new-install-paused-en.png");
});

test("maintenance holds the cover's Play with its reason and marks the paused download", async () => {
  const { page, t } = main.en;
  const blockedText = t("game.maintenance.soon", { name: "Gravewind" });
  const play = page.locator(".game-card .play-button").first();
  await page.waitForFunction((title) => document.querySelector(".game-card .play-button")?.getAttribute("title") === title, blockedText, { timeout: 25000 });
  assert.equal(await play.isDisabled(), true);
  const described = await play.evaluate((b) => document.getElementById(b.getAttribute("aria-describedby"))?.textContent);
  assert.equal(described, blockedText);
  await page.locator(".game-card .play-note").getByText(blockedText).waitFor();
  await shot(page, "new-install-maintenance-cover-en.png");

  await nav(page, t("shell.nav.downloads"));
  const active = page.getByRole("region", { name: t("downloads.active.title") });
  await active.getByText(t("downloads.item.maintenance")).waitFor({ timeout: 20000 });
  await shot(page, "new-install-maintenance-downloads-en.png");

  // Continued from the downloads page, the install runs to its end.
  await active.getByRole("button", { name: t("downloads.action.resumeItem") }).click();
  await nav(page, t("shell.nav.library"));
  await page.locator(".install-panel").waitFor({ state: "detached", timeout: 60000 });
});

test("after the launcher's own install the game page names no foreign file and no unserved section", async () => {
  const { page, t } = main.en;
  // The overlay's release follows the install by itself.
  await page.waitForFunction((done) => document.querySelector(".download-card")?.textContent?.includes(done), t("downloads.update.done"), { timeout: 180000 });
  await page.getByRole("button", { name: t("gamePage.open", { name: "Gravewind" }) }).click();
  await page.getByTestId("game-version").getByText(t("gamePage.version.value", { version: "1.14.7-ashveil.1" })).waitFor();
  const body = await page.locator(".game-page").innerText();
  assert.ok(!body.includes(t("game.update.notice.informational")), "no foreign-files notice after a clean install");
  const tabs = await page.locator(".game-section-nav .ktab").allInnerTexts();
  assert.ok(!tabs.includes(t("gamePage.sections.news")) && !tabs.includes(t("gamePage.sections.patchNotes")), tabs.join(", "));
  assert.equal(await page.locator('[data-section="news"], [data-section="patch-notes"]').count(), 0);
  await shot(page, "new-install-game-page-en.png");
});

test("the game's settings dialog after the install: the folder, the digest, no damage; verify holds its actions", async () => {
  const { page, t } = main.en;
  let checks = 0;
  let release = () => undefined;
  // The runtime manifest is not served in this release: the page's boundary answers the runtime
  // check, and holds the verification so its busy state can be seen.
  await page.route("**/__qlm/ipc/check_runtime_update", (route) => {
    checks++;
    assert.deepEqual(JSON.parse(route.request().postData()), { channel: "beta" });
    route.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify({ available: true, version: "2.0.0" }) });
  });
  await page.route("**/__qlm/ipc/game_update_verify", async (route) => {
    await new Promise((r) => (release = r));
    await route.continue();
  });
  await page.getByRole("button", { name: t("gamePage.settings.open", { name: "Gravewind" }) }).click();
  const dialog = page.getByRole("dialog", { name: t("games.settings.title", { name: "Gravewind" }) });
  const folder = dialog.getByTestId("game-folder");
  await folder.waitFor();
  assert.equal(await folder.innerText(), path.join(home, "Games", "Gravewind"));
  const digest = await dialog.getByTestId("exe-sha").innerText();
  assert.equal(digest, `${SHIPPING.slice(0, 12)}…${SHIPPING.slice(-12)}`);
  assert.equal(await dialog.getByTestId("install-problem").count(), 0);
  await dialog.getByText(t("games.runtime.targetNamed", { name: "1.14.7", build: 647472 })).waitFor();
  await shot(page, "new-install-settings-en.png");

  await dialog.getByRole("button", { name: t("library.verifyRuntime") }).click();
  await dialog.getByRole("button", { name: t("library.changeFolder") }).and(page.locator(":disabled")).waitFor();
  assert.equal(await dialog.getByRole("button", { name: t("common.close") }).isDisabled(), false);
  await shot(page, "new-install-settings-verifying-en.png");
  release();
  await dialog.getByText(t("library.verified")).waitFor({ timeout: 20000 });
  assert.equal(await dialog.getByRole("button", { name: t("library.changeFolder") }).isDisabled(), false);
  // The dialog told the library, which asked for the runtime with the account's channel.
  await page.waitForTimeout(500);
  assert.equal(checks, 1);

  // A press outside the dialog closes it; so does its close button.
  await page.mouse.click(20, 780);
  await dialog.waitFor({ state: "detached" });
  await page.getByRole("button", { name: t("gamePage.settings.open", { name: "Gravewind" }) }).click();
  await dialog.getByRole("button", { name: t("common.close") }).click();
  await dialog.waitFor({ state: "detached" });

  // Back in the library, the game's card shows the runtime's update.
  await page.getByRole("button", { name: t("gamePage.back") }).first().click();
  await page.locator(".game-card").getByText(t("games.state.updateAvailable")).waitFor();
  await shot(page, "new-install-library-runtime-update-en.png");
});

test("the same screens in Brazilian Portuguese", async () => {
  const p = await openPage("pt-BR");
  const { page, t } = p;
  await page.locator(".shell").waitFor();
  await nav(page, t("shell.nav.library"));
  await page.getByRole("button", { name: t("gamePage.open", { name: "Gravewind" }) }).click();
  await page.getByRole("button", { name: t("gamePage.settings.open", { name: "Gravewind" }) }).click();
  const dialog = page.getByRole("dialog", { name: t("games.settings.title", { name: "Gravewind" }) });
  await dialog.getByText(t("library.installationDetails")).first().waitFor();
  await dialog.getByText(t("library.gameFolder")).waitFor();
  await dialog.getByText(t("library.signedNote")).waitFor();
  await shot(page, "new-install-settings-pt-BR.png");
  await dialog.getByRole("button", { name: t("common.close") }).click();
  await nav(page, t("shell.nav.downloads"));
  await page.locator(".dl-completed").waitFor();
  await shot(page, "new-install-downloads-pt-BR.png");
  await p.context.close();
});
