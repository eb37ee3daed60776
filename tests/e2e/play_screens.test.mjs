// Play from the interface in Chromium against the real launcher headless, the fake network and
// the stand-in game: a game folder of the test build with the stand-in as its starter program,
// the player's stored folder choice and the applied record that pins the starter. Play starts
// it, the button reads "Running" while it runs and "Play" again once it has exited; accepting
// a party invite whose join waits for the game starts it too. Screenshots land in the artefacts.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { chmodSync, copyFileSync, cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { startLauncher, launchBrowser, artefactPath, openAddress } from "./launcher_harness.mjs";
import { startFakeNetwork } from "./fake_network.mjs";
import { text } from "./interface_texts.mjs";

const BUILD = path.join(process.env.QLM_WEB_DIR, "../../../tests/fixtures/base-build/files");
let net;
let launcher;
let browser;
let base;
let game;

const exitFile = () => path.join(base, "exit-now");
const recordFile = () => path.join(base, "starter-record.json");

// The starter prints its start line, records how it was started and runs until the test lets it go.
function scriptStarter() {
  rmSync(exitFile(), { force: true });
  rmSync(recordFile(), { force: true });
  writeFileSync(path.join(game, "qlm-start.exe.script"), [`record=${recordFile()}`, "print=game-started", `wait_file=${exitFile()}`, "exit_code=0", ""].join("\n"));
}

before(async () => {
  base = mkdtempSync(path.join(tmpdir(), "qlm-play-"));
  game = path.join(base, "Gravewind");
  cpSync(BUILD, game, { recursive: true });
  const starter = path.join(game, "qlm-start.exe");
  copyFileSync(process.env.QLM_STAND_IN_GAME, starter);
  chmodSync(starter, 0o755);
  scriptStarter();
  const bytes = readFileSync(starter);
  const data = path.join(base, "roaming", "com.quillmor.launcher");
  mkdirSync(path.join(data, "overlay", "gravewind"), { recursive: true });
  writeFileSync(path.join(data, "gravewind-starter.json"), JSON.stringify({ version: 1, folder: game }, null, 2));
  const applied = {
    version: 1,
    folder: game,
    channel: "stable",
    sequence: 3,
    minimumSequence: 1,
    releaseVersion: "1.0.0",
    contentDigest: "c".repeat(64),
    appliedAt: 1700000000,
    files: [{ path: "qlm-start.exe", role: "STARTER", group: "core", size: bytes.length, sha256: createHash("sha256").update(bytes).digest("hex") }],
  };
  writeFileSync(path.join(data, "overlay", "gravewind", "applied.json"), JSON.stringify(applied, null, 2));

  net = await startFakeNetwork();
  await net.control("/modules/invite", { id: "invite-kestrel-0001", from: { id: "p-kestrel", name: "Kestrel" } });
  // The player has a name in the game, so the name step does not stand before Play.
  await net.control("/modules/names", { name: "Wren", rules: { minLength: 3, maxLength: 16, charset: "ascii-alphanumeric" }, taken: [] });
  launcher = await startLauncher({ ...net.env, APPDATA: path.join(base, "roaming"), LOCALAPPDATA: path.join(base, "local") });
  browser = await launchBrowser();
});

after(async () => {
  if (base) writeFileSync(exitFile(), "");
  await browser?.close();
  await launcher?.stop();
  await net?.stop();
  if (base) rmSync(base, { recursive: true, force: true });
});

async function signedIn(lang, email, accountId) {
  await net.addPlayer({ email, password: "pw-play-1", accountId });
  await net.control("/account/library", { accountId, entries: [{ game_id: "gravewind", added_at: "2026-03-01T10:00:00Z", link: null }] });
  const context = await browser.newContext({ locale: lang, viewport: { width: 1180, height: 760 } });
  const page = await context.newPage();
  const { url, token } = launcher.readReady().windows.main;
  await page.goto(await openAddress(launcher));
  // Each test signs in afresh: whoever the launcher still holds from the last one goes.
  await page.evaluate(() => window.__QLM_BRIDGE__.invoke("qlmid_logout").catch(() => null));
  await page.reload();
  const t = (key, params) => text(lang, key, params);
  await page.getByLabel(t("common.email")).fill(email);
  await page.getByLabel(t("common.password"), { exact: true }).fill("pw-play-1");
  await page.getByRole("button", { name: t("common.signIn"), exact: true }).click();
  await page.locator(".shell").waitFor();
  return { context, page, t };
}

async function shot(page, name) {
  await page.evaluate(() => document.fonts.ready);
  await page.waitForTimeout(500);
  const raw = await page.evaluate(() => document.body.innerText.match(/\b(?:game|library|settings|sessions)\.[a-z][\w.]+/));
  assert.equal(raw, null, `raw key on ${name}`);
  await page.screenshot({ path: artefactPath(`${name}.png`) });
}

async function waitFor(check, what, ms = 20000) {
  const end = Date.now() + ms;
  for (;;) {
    if (await check()) return;
    if (Date.now() > end) throw new Error("timed out waiting for " + what);
    await new Promise((r) => setTimeout(r, 100));
  }
}

const nav = (page, t, key) => page.getByRole("navigation", { name: t("shell.nav.aria") }).getByRole("button", { name: new RegExp(`^${t(key)}`) });

test("Play starts the stand-in game, the button reads Running while it runs and Play once it has exited", async () => {
  const { context, page, t } = await signedIn("en", "play.en@example.test", "play-en");
  await nav(page, t, "shell.nav.library").click();
  // The library's cover has its own Play button.
  const cover = page.locator('.game-card[data-game="gravewind"] .play-control.play-cover');
  await waitFor(() => cover.getByRole("button", { name: t("game.play.aria", { name: t("library.gameTitle") }) }).isEnabled(), "the cover's Play");
  await shot(page, "play-library");
  await page.getByRole("button", { name: t("gamePage.open", { name: t("library.gameTitle") }) }).click();
  const hero = page.locator('.play-control.play-hero[data-game="gravewind"]');
  const play = hero.getByRole("button", { name: t("game.play.aria", { name: t("library.gameTitle") }) });
  await play.waitFor();
  await waitFor(() => play.isEnabled(), "Play to be enabled");
  await shot(page, "play-game-page-ready");
  await play.click();

  const running = hero.getByRole("button", { name: t("game.play.runningAria", { name: t("library.gameTitle") }) });
  await running.waitFor({ timeout: 20000 });
  assert.equal(await running.isDisabled(), true);
  assert.equal((await running.innerText()).trim(), t("game.play.running"));
  await waitFor(() => existsSync(recordFile()), "the starter's record");
  const record = JSON.parse(readFileSync(recordFile(), "utf8"));
  assert.equal(record.argv[1], "--ticket");
  assert.match(record.argv[2], /^qlmt_/);
  await shot(page, "play-game-page-running");

  writeFileSync(exitFile(), "");
  await play.waitFor({ timeout: 20000 });
  await waitFor(() => play.isEnabled(), "Play to be enabled again");
  await shot(page, "play-game-page-exited");

  // Each game's own update choice, in the settings' download section, is kept at once.
  await page.locator(".nav-item", { hasText: t("shell.nav.settings") }).click();
  await page.locator(".settings-nav-item", { hasText: t("settings.section.download") }).click();
  const choice = page.getByRole("combobox", { name: `${t("settings.updates.perGame")}: ${t("library.gameTitle")}` });
  await choice.scrollIntoViewIfNeeded();
  await shot(page, "play-settings-updates");
  assert.equal(await choice.isVisible(), true);
  await context.close();
});

test("accepting a party invite that waits for the game starts it", async () => {
  scriptStarter();
  const { context, page, t } = await signedIn("pt-BR", "play.pt@example.test", "play-pt");
  await nav(page, t, "shell.nav.friends").click();
  await page.getByRole("button", { name: t("social.invite.accept") }).first().click();
  await nav(page, t, "shell.nav.library").click();
  await page.getByRole("button", { name: t("gamePage.open", { name: t("library.gameTitle") }) }).click();
  const running = page.locator('.play-control.play-hero[data-game="gravewind"]').getByRole("button", { name: t("game.play.runningAria", { name: t("library.gameTitle") }) });
  await running.waitFor({ timeout: 20000 });
  await shot(page, "play-invite-running-pt-BR");
  writeFileSync(exitFile(), "");
  await running.waitFor({ state: "detached", timeout: 20000 });
  await context.close();
});

test("with a local server picked that has no copy of its own, the game page, its settings dialog and Play agree", async () => {
  const { context, page, t } = await signedIn("en", "play.local@example.test", "play-local");
  rmSync(recordFile(), { force: true });
  const invoke = (name, args) => page.evaluate(([n, a]) => window.__QLM_BRIDGE__.invoke(n, a), [name, args]);
  const rows = await invoke("add_server", { server: { kind: "local", name: "Fake LAN", backendUrl: net.ready.services.gameBackend } });
  const lan = rows.find((r) => r.kind === "local");
  await invoke("acknowledge_local_server", { serverId: lan.id, remember: false });
  await invoke("select_server", { serverId: lan.id });
  try {
    await page.reload();
    await page.locator(".shell").waitFor();
    await nav(page, t, "shell.nav.library").click();
    const card = page.locator('.game-card[data-game="gravewind"]');
    // The official folder's starter is there, but it is not this server's copy.
    await card.getByText(t("games.state.notInstalled"), { exact: true }).waitFor({ timeout: 20000 });
    await page.getByRole("button", { name: t("gamePage.open", { name: t("library.gameTitle") }) }).click();
    await page.getByRole("button", { name: t("gamePage.settings.open", { name: t("library.gameTitle") }) }).first().click();
    const dialog = page.getByRole("dialog", { name: t("games.settings.title", { name: t("library.gameTitle") }) });
    await dialog.getByRole("heading", { name: t("library.none.title") }).waitFor();
    await dialog.getByRole("button", { name: t("library.none.locate") }).waitFor();
    await shot(page, "play-local-server-settings");
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    // Play could only refuse: it is not offered, and the way out stands where it would refuse.
    const hero = page.locator('.play-control.play-hero[data-game="gravewind"]');
    const play = hero.getByRole("button", { name: t("game.play.aria", { name: t("library.gameTitle") }) });
    await hero.getByText(t("library.none.desc")).waitFor({ timeout: 20000 });
    await hero.getByRole("button", { name: t("library.none.locate") }).waitFor();
    assert.equal(await play.isDisabled(), true, "Play is offered while it can only refuse");
    assert.equal(existsSync(recordFile()), false, "the official folder's starter ran for a local server");
    await shot(page, "play-local-server-locate");
  } finally {
    await invoke("select_server", { serverId: "official" });
    await invoke("remove_server", { serverId: lan.id });
  }
  await context.close();
});
