// The whole player road in Chromium against the real launcher headless and the fake network of
// every service, through the screens alone, as a new player goes: register and verify the e-mail
// code, then choose a display name; the store page opens; Play on the game's store page adds the
// game and leads to the library's install panel; the tiny test build installs with a pause and a
// resume there; the overlay release is fetched, verified and applied by itself; a graphics setting
// is saved in the game's settings dialog; Play on the game page asks for the in-game name, then
// starts the stand-in game through the starter, which runs and ends; credits bought with PIX (the
// fake pays the charge a few seconds after it is shown); a conversion confirmed in the
// confirmation window, with the balance and the history after it; a friend request that the other
// player accepts; sign out. No step calls a command the screens do not call themselves. A
// screenshot at each step lands in the test artefacts. After the run no password, code or token
// of the run is in any log file. Close then ends the launcher, and its page says so.
//
// With QLM_ROAD_WINE_LAUNCHER the same road is walked by launcher.exe under Wine in the player's
// own run (each window opened by the launcher itself in the browser App Paths names), into the
// folder it suggests on a Windows drive; after Close the launcher starts again and the player
// signs in; closing the main window's page then ends the launcher, a new start opens a new app
// window, and Close ends it again.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { mkdtempSync, mkdirSync, readFileSync, readdirSync, statSync, existsSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { startLauncher, launchBrowser, openWindow, artefactPath, waitForWindow } from "./launcher_harness.mjs";
import { startFakeNetwork } from "./fake_network.mjs";
import { text } from "./interface_texts.mjs";
import { wineRun, linuxPathOf } from "./wine_player_run.mjs";
import { holdGameNameLock } from "./game_name_lock.mjs";

const t = (key, params) => text("en", key, params);
const EMAIL = "road.runner@example.test";
const PASSWORD = "road-secret-pass-9";
const EMAIL_CODE = "246810";
const GAME = "Gravewind";
const build = JSON.parse(readFileSync(path.join(process.env.QLM_WEB_DIR, "../../../tests/fixtures/base-build/files.json"), "utf8"));
const PAK = build.arquivos.find((a) => a.path === "Morrow/Content/Paks/Morrow_0-WindowsClient.pak").sha256;
const WINE = process.env.QLM_ROAD_WINE_LAUNCHER;
let releaseGameNameLock;
const VIEWPORT = { width: 1180, height: 820 };

let net;
let launcher;
let browser;
let seed;
let main;
let release;
let step = 0;
let shownGameDir;

before(async () => {
  seed = mkdtempSync(path.join(tmpdir(), "qlm-e2e-road-"));
  mkdirSync(path.join(seed, "home"), { recursive: true });
  // launcher.exe starts the Windows build of the stand-in game as the release's starter.
  net = await startFakeNetwork(WINE ? { args: ["--stand-in-game", process.env.QLM_STAND_IN_GAME] } : {});
  // The payment service keeps the book of the player's credits and, as in the demo, a PIX charge
  // is paid a few seconds after it was made; a player to befriend, who accepts.
  await net.control("/pay/keep-book", { settleAfterMs: 4000 });
  await net.control("/modules/player", { id: "p-rook", name: "Rook", state: "online", acceptsAfterMs: 2000 });
  if (WINE) {
    launcher = wineRun({ wineLauncher: WINE, env: { ...net.env, QLM_CONTENT_URL: "https://127.0.0.1:9" } });
    // The window is as large as the launcher asked the browser to make it.
    main = await launcher.start();
    // A browser's profile and caches are in the local data folder, never the roaming one.
    const profile = main.args.find((a) => a.startsWith("--user-data-dir="));
    assert.match(String(profile), /[\\/]local[\\/]com\.quillmor\.launcher[\\/]browser-profile$/i);
    return;
  }
  launcher = await startLauncher({ ...net.env, QLM_MODULE_URL: net.ready.services.modules, HOME: path.join(seed, "home") });
  browser = await launchBrowser();
  main = await openWindow(browser, launcher, "main", { viewport: VIEWPORT, locale: "en-US" });
});

after(async () => {
  await releaseGameNameLock?.();
  await browser?.close();
  await launcher?.stop();
  await net?.stop();
  if (WINE && shownGameDir) rmSync(gameDir(), { recursive: true, force: true });
  launcher?.dispose?.();
  if (seed) rmSync(seed, { recursive: true, force: true });
});

const page = () => main.page;
const button = (name, within = page()) => within.getByRole("button", { name, exact: true });
const nav = (key) => page().getByRole("navigation", { name: t("shell.nav.aria") }).getByRole("button", { name: new RegExp(`^${t(key)}`) });
// Linux suggests the home folder's Games folder; Windows a Games folder on a fixed drive.
const gameDir = () => (WINE ? linuxPathOf(shownGameDir) : path.join(seed, "home", "Games", "Gravewind"));
const installPanel = () => page().locator(".install-panel");

async function until(what, check, ms = 30000) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error("timed out waiting for " + what);
    await new Promise((r) => setTimeout(r, 150));
  }
}

// One numbered screenshot per step of the road; a raw text key on screen fails the step.
async function shot(name, target = page()) {
  const p = "page" in target ? target.page() : target;
  await p.evaluate(() => document.fonts.ready);
  await p.waitForTimeout(400);
  const raw = await p.evaluate(() =>
    document.body.innerText.match(/\b(?:auth|account|common|shell|wallet|store|catalog|gameInstall|gamename|game|gamePage|library|social|coreError)\.[a-z][\w.]+/),
  );
  assert.equal(raw, null, `raw key on ${name}`);
  step += 1;
  const file = artefactPath(`road-${String(step).padStart(2, "0")}-${name}.png`);
  await target.screenshot({ path: file });
  assert.ok(statSync(file).size > 5000, name);
}

const sha256 = (file) => createHash("sha256").update(readFileSync(file)).digest("hex");

test("register and verify the e-mail code; the store page opens first", async () => {
  await page().getByRole("heading", { name: t("auth.login.title") }).waitFor();
  await shot("sign-in");
  await button(t("auth.login.createAccount")).click();
  await page().getByRole("heading", { name: t("auth.register.title") }).waitFor();
  await page().getByLabel(t("common.email")).fill(EMAIL);
  await page().getByLabel(t("common.password"), { exact: true }).fill(PASSWORD);
  await page().getByLabel(t("common.confirmPassword")).fill(PASSWORD);
  await page().getByLabel(t("auth.consent.age", { age: 16 })).check();
  await page().locator(".consent-checks .check").nth(1).locator("input").check();
  await shot("register");
  await button(t("auth.register.submit")).click();
  await page().getByRole("heading", { name: t("auth.code.title") }).waitFor();
  await page().getByLabel(t("common.codeLabel", { count: 6 })).fill(EMAIL_CODE);
  await shot("email-code");
  await button(t("auth.code.verify")).click();
  await page().locator('.shell [data-page="store"]').waitFor();
  // The new account's display-name step: the player chooses the name others see.
  const prompt = page().getByRole("dialog", { name: t("account.namePrompt.title") });
  await prompt.waitFor();
  await prompt.getByLabel(t("account.name.label")).fill("RoadRunner");
  await prompt.getByText(t("account.name.available")).waitFor();
  await shot("display-name");
  await button(t("account.name.save"), prompt).click();
  await prompt.waitFor({ state: "detached" });
  const featured = page().getByRole("region", { name: t("store.featured.aria", { name: GAME }) });
  await featured.getByRole("heading", { name: GAME }).waitFor();
  // The hero picture has loaded.
  await until("the hero picture", () => featured.locator(".store-hero-art").evaluate((img) => img.complete && img.naturalWidth > 0));
  await shot("store");
});

test("Play on the game's store page adds the game and leads to the install panel", async () => {
  await button(t("store.view")).click();
  const hero = page().locator(".store-game .store-hero");
  await page().getByRole("heading", { name: t("store.about.title") }).waitFor();
  await page().getByRole("region", { name: t("store.library.title") }).getByRole("button", { name: t("store.library.add") }).waitFor();
  await shot("store-game");
  const play = hero.getByRole("button", { name: t("game.play.aria", { name: GAME }) });
  await until("Play to be enabled", () => play.isEnabled());
  await play.click();
  // Not installed: the library opens on the install panel, and no name is asked for yet.
  await page().locator('[data-page="library"]').waitFor();
  await installPanel().getByRole("heading", { name: t("gameInstall.title.setup") }).waitFor();
  if (WINE) {
    const shown = page().getByText(/^[A-Z]:\\(?:[^\\]+\\)*Gravewind$/).first();
    await shown.waitFor();
    const suggested = (await shown.textContent()).trim();
    // The install (and the removals below) stay inside the walk's own prefix: Wine's Z: is the
    // machine's root.
    const inside = path.relative(launcher.prefix, linuxPathOf(suggested));
    assert.ok(inside && !inside.startsWith("..") && !path.isAbsolute(inside), `${suggested} is outside the walk's Wine prefix`);
    shownGameDir = suggested;
    // The Wine prefix outlives the run: an earlier walk's install must not stand in for this one.
    rmSync(gameDir(), { recursive: true, force: true });
  } else {
    await page().getByText(gameDir(), { exact: true }).waitFor();
  }
  assert.equal(await page().getByRole("dialog").count(), 0);
  const focused = await page().evaluate(() => document.activeElement?.classList.contains("install-host"));
  assert.ok(focused, "the install panel has the focus");
  await shot("library-install");
});

test("the install runs with a pause and a resume in the install panel", async () => {
  // From the install on, the launcher asks whether the game runs (the overlay waits for it to
  // close) and then runs it: no other test's game may run meanwhile. Under Wine the launcher sees
  // only its own prefix's programs.
  if (!WINE) releaseGameNameLock = await holdGameNameLock();
  // The overlay's first release waits on the module host; the install's end asks for it.
  release = await net.control("/modules/overlay-release", { sequence: 1, tag: "road-1", standInStarter: true });
  // The pak stalls midway in the first run, so the pause finds the install running.
  await net.control("/modules/base-fault", { sha256: PAK, afterBytes: 1000, stallMs: 20000 });
  await button(t("gameInstall.install"), installPanel()).click();
  await installPanel().getByRole("heading", { name: t("gameInstall.title.running") }).waitFor();
  // launcher.exe under Wine is slower to get there.
  await page().getByText(t("gameInstall.phase.downloading")).or(installPanel().getByRole("progressbar")).first().waitFor({ timeout: WINE ? 60000 : 20000 });
  await shot("install-running");
  // The server stops sending: the panel says so, and its count stands.
  await installPanel().getByText(t("gameInstall.stalled")).waitFor({ timeout: 15000 });
  const counts = (await installPanel().locator(".install-progress-counts").textContent()).trim();
  await shot("install-stalled");
  await button(t("gameInstall.pause"), installPanel()).click();
  await installPanel().getByRole("heading", { name: t("gameInstall.title.paused") }).waitFor({ timeout: 20000 });
  // The pause keeps the count of what is on disk, the part of the stalled file included, and the
  // card below says the install is paused.
  const [done, total] = counts.split(t("gameInstall.bytes", { done: "", total: "" }));
  await installPanel().getByText(t("gameInstall.pausedDesc", { done, total })).waitFor();
  const card = page().locator('.game-card[data-game="gravewind"]');
  await card.getByText(t("games.state.installPaused")).waitFor();
  assert.equal(await card.getByText(t("games.state.notInstalled")).count(), 0);
  assert.equal(await card.getByRole("button", { name: t("game.play.aria", { name: GAME }) }).isDisabled(), true);
  await shot("install-paused");
  await button(t("gameInstall.resume"), installPanel()).click();
  // Done: the game is located, so the library no longer offers to install it.
  await installPanel().waitFor({ state: "detached", timeout: 60000 });
  await page().getByRole("list", { name: t("library.grid.aria") }).waitFor();
  // Every file of the list but the program the network never installs.
  for (const file of build.arquivos) {
    if (file.path === "Gravewind.exe") assert.ok(!existsSync(path.join(gameDir(), file.path)));
    else assert.equal(sha256(path.join(gameDir(), file.path)), file.sha256, file.path);
  }
  await shot("install-done");
});

test("the overlay release is fetched, verified and applied by itself", async () => {
  await until("the release's files in the game folder", () =>
    release.files.every((f) => {
      const file = path.join(gameDir(), f.path);
      return existsSync(file) && sha256(file) === f.sha256;
    }), 60000);
  if (!WINE) assert.equal(statSync(path.join(gameDir(), "qlm-start.exe")).mode & 0o111, 0o111);
  // The cover's Play button is a plain Play again: no update waits and none applies.
  const cover = page().locator('.game-card[data-game="gravewind"]');
  const play = cover.getByRole("button", { name: t("game.play.aria", { name: GAME }) });
  await until("the cover's Play", async () => (await play.count()) === 1 && (await play.isEnabled()));
  await shot("overlay-applied");
});

test("a graphics setting is saved in the game's settings dialog", async () => {
  await page().getByRole("button", { name: t("gamePage.open", { name: GAME }) }).click();
  await page().getByRole("button", { name: t("gamePage.settings.open", { name: GAME }) }).click();
  await page().getByRole("dialog").waitFor();
  const card = page().locator(".graphics-card");
  await card.locator(".graphics-group").first().waitFor();
  await card.getByRole("combobox", { name: "Textures", exact: true }).click();
  await page().getByRole("option", { name: "Cinematic" }).click();
  await card.getByRole("button", { name: "Save video settings" }).click();
  await card.getByText("Video settings saved. They apply the next time Gravewind starts.").waitFor();
  await shot("graphics-saved");
  const ini = readFileSync(path.join(launcher.dir, "local", "Morrow", "Saved", "Config", "WindowsClient", "GameUserSettings.ini"), "utf8");
  assert.match(ini, /sg\.TextureQuality=4\r\n/);
  await page().keyboard.press("Escape");
  await page().getByRole("dialog").waitFor({ state: "detached" });
});

test("Play on the game page asks for the in-game name, then the game runs and ends", async () => {
  const hero = page().locator('.game-page .play-control.play-hero[data-game="gravewind"]');
  await button(t("game.play.aria", { name: GAME }), hero).click();
  const dialog = page().getByRole("dialog", { name: t("gamename.title", { gameName: GAME }) });
  await dialog.waitFor();
  await shot("name-dialog");
  await button(t("gamename.confirm"), dialog).click();
  await dialog.getByText(t("gamename.chosen")).waitFor();
  await button(t("gamename.done"), dialog).click();
  // The play goes on by itself once the name is set.
  const running = hero.getByRole("button", { name: t("game.play.runningAria", { name: GAME }) });
  await running.waitFor({ timeout: 120000 });
  await shot("game-running");
  await hero.getByRole("button", { name: t("game.play.aria", { name: GAME }) }).waitFor({ timeout: 40000 });
  await shot("game-ended");
  await releaseGameNameLock?.();
});

test("buy credits with PIX; the charge is paid a few seconds after it is shown", async () => {
  await page().locator('[data-testid="wallet-pill"][data-state="ready"]').waitFor();
  await page().getByTestId("wallet-pill").click();
  await page().getByTestId("wallet-balance").getByText("120 QLM Credits").waitFor();
  await page().locator('.wallet-package[data-package="d10"]').click();
  await button("Pay with Pix").click();
  const panel = page().locator(".wallet-charge");
  await panel.getByRole("img", { name: "Pix QR code" }).waitFor();
  await shot("pix-charge");
  await page().locator('.wallet-charge[data-state="paid"]').waitFor({ timeout: 30000 });
  await page().getByTestId("wallet-balance").getByText("130 QLM Credits").waitFor({ timeout: 20000 });
  await shot("pix-paid");
});

test("a conversion confirmed in the confirmation window arrives; balance and history follow", async () => {
  await nav("shell.nav.library").click();
  await page().getByRole("button", { name: t("gamePage.open", { name: GAME }) }).click();
  const section = page().getByTestId("convert-section");
  await section.scrollIntoViewIfNeeded();
  const offer = section.locator('.wallet-offer[data-offer="coins-100"]');
  await until("the offer to be open", () => offer.getByRole("button").isEnabled());
  await offer.getByRole("button").click();
  // Under Wine the launcher opens the confirmation in a browser window of its own.
  const confirm = WINE ? await launcher.nextWindow() : await openWindow(browser, launcher, "confirm", { viewport: { width: 460, height: 470 } });
  await confirm.page.locator('.confirm-accept[data-ready="true"]').waitFor();
  // The whole confirmation shows: its logo and its buttons lie inside the page, which under Wine
  // grew its app window by the title bar the browser took from it.
  const fit = await confirm.page.evaluate(() => {
    const logo = document.querySelector(".confirm-brand").getBoundingClientRect();
    const accept = document.querySelector(".confirm-accept").getBoundingClientRect();
    return { logoTop: logo.top, acceptBottom: accept.bottom, acceptRight: accept.right, width: innerWidth, height: innerHeight };
  });
  assert.ok(fit.logoTop >= 0 && fit.acceptBottom <= fit.height && fit.acceptRight <= fit.width, JSON.stringify(fit));
  if (WINE) assert.ok(fit.height >= 470 && fit.width >= 460, JSON.stringify(fit));
  await shot("spend-confirm", confirm.page);
  await confirm.page.locator(".confirm-accept").click();
  if (WINE) {
    // Its window is gone: the page closes itself.
    if (!confirm.page.isClosed()) await confirm.page.waitForEvent("close", { timeout: 20000 });
  } else {
    await waitForWindow(launcher, "confirm", { gone: true });
    await confirm.context.close();
  }
  // The section follows the conversion until it is delivered, and shows the new balance.
  await section.getByText("Done: 100 Platinum delivered to your game account.").waitFor({ timeout: 20000 });
  await section.getByText(/120 QLM Credits/).waitFor();
  await section.scrollIntoViewIfNeeded();
  await shot("converted");

  await page().getByTestId("wallet-pill").click();
  await page().getByTestId("wallet-balance").getByText("120 QLM Credits").waitFor();
  const first = page().locator(".wallet-history .wallet-row").first();
  await first.waitFor();
  assert.match(await first.textContent(), /Conversion · Gravewind.*\u221210.*Balance: 120 credits/);
  assert.match(await page().locator(".wallet-history .wallet-row").nth(1).textContent(), /\+10.*Balance: 130 credits/);
  await page().locator(".wallet-history").scrollIntoViewIfNeeded();
  await shot("wallet-history");
});

test("a friend request from the friends page, accepted by the other player", async () => {
  await nav("shell.nav.friends").click();
  const panel = page().locator(".social-panel");
  await panel.getByLabel(t("social.add.label")).fill("Rook");
  await panel.getByRole("button", { name: t("social.add.button") }).click();
  await panel.getByText(t("social.add.outcome.requested", { name: "Rook" })).waitFor();
  // The request shows as pending until Rook answers.
  await panel.locator('.friend-row[data-pending="true"][data-player="p-rook"]').getByText(t("social.friend.pending")).waitFor();
  await shot("friend-requested");
  // Rook accepts two seconds later: the friend appears within seconds, with no Refresh pressed.
  const asked = Date.now();
  await panel.locator('.friend-row[data-player="p-rook"]:not([data-pending])').waitFor({ timeout: 30000 });
  assert.ok(Date.now() - asked < 20000, `Rook appeared after ${Date.now() - asked} ms`);
  await panel.locator('.friend-row[data-pending="true"]').waitFor({ state: "detached", timeout: 15000 });
  await shot("friends");
});

test("the settings page opens, with the launcher's version", async () => {
  await page().getByRole("navigation", { name: t("shell.nav.footAria") }).getByRole("button", { name: new RegExp(`^${t("shell.nav.settings")}`) }).click();
  await page().getByRole("heading", { name: t("settings.version.title") }).waitFor();
  await shot("settings");
});

test("sign out, and no password, code or token of the run is in any log file", async () => {
  await page().getByTestId("profile-button").click();
  await page().locator('[data-page="account"]').waitFor();
  await button(t("common.signOut")).click();
  await page().getByRole("heading", { name: t("auth.login.title") }).or(page().getByRole("heading", { name: t("auth.register.title") })).first().waitFor();
  await shot("signed-out");

  // Every secret the launcher sent a service: passwords, codes, tokens and tickets in the
  // bodies, bearer tokens in the headers.
  const secrets = new Set([PASSWORD, EMAIL_CODE]);
  const collect = (value, key = "") => {
    if (typeof value === "string") {
      if (/password|code|token|ticket|secret/i.test(key) && value.length >= 6) secrets.add(value);
    } else if (value && typeof value === "object") {
      for (const [k, v] of Object.entries(value)) collect(v, k);
    }
  };
  for (const service of ["account", "modules", "pay", "gameBackend"]) {
    for (const r of await net.control("/requests", { service })) {
      collect(r.json);
      const auth = r.headers.Authorization ?? r.headers.authorization;
      if (auth?.startsWith("Bearer ")) secrets.add(auth.slice(7));
    }
  }
  assert.ok(secrets.size > 4, `only ${secrets.size} secrets seen`);
  const files = [];
  const walk = (dir) => {
    if (!existsSync(dir)) return;
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(full);
      else if (entry.isFile() && /\.(log|txt)$/.test(entry.name)) files.push(full);
    }
  };
  walk(launcher.dir);
  walk(gameDir());
  assert.ok(files.some((f) => f.endsWith("launcher.log")), files.join("\n"));
  const texts = files.map((f) => [f, readFileSync(f, "utf8")]).concat([["launcher output", launcher.output()]]);
  for (const [file, body] of texts) {
    for (const secret of secrets) assert.ok(!body.includes(secret), `${file} holds a secret of the run`);
    assert.doesNotMatch(body, /qlm[dmrtol]_[A-Za-z0-9_-]{43}/, file);
  }
});

// The launcher's end, within `ms`.
async function launcherEnded(what, ms = 30000) {
  const gone = WINE
    ? await launcher.exited(ms)
    : launcher.child.exitCode !== null ||
      (await Promise.race([new Promise((r) => launcher.child.once("exit", () => r(true))), new Promise((r) => setTimeout(() => r(false), ms))]));
  assert.ok(gone, `${what} did not end the launcher:\n${launcher.output()}`);
}

test("Close ends the launcher, and its page says so instead of looking signed in", async () => {
  await button(t("shell.window.close")).click();
  await launcherEnded("Close");
  await page().getByRole("heading", { name: t("host.ended.title") }).waitFor({ timeout: 20000 });
  assert.equal(await page().locator(".shell").count(), 0);
  await shot("launcher-ended");
});

// The app window the launcher started is closed: its page ends, which is the main window closing
// (no game runs), so the launcher ends; the next start opens a new app window.
test("started again, the player signs in; closing the page ends the launcher, and a new start opens a new window", { skip: !WINE }, async () => {
  // A grace long enough for a second Wine start on a loaded machine to hand over within it.
  main = await launcher.start({ QLM_PAGE_GRACE_MS: "12000" });
  await page().getByRole("heading", { name: t("auth.login.title") }).waitFor({ timeout: 60000 });
  await page().getByLabel(t("common.email")).fill(EMAIL);
  await page().getByLabel(t("common.password"), { exact: true }).fill(PASSWORD);
  await shot("sign-in-again");
  await button(t("common.signIn")).click();
  await page().locator(".shell").waitFor({ timeout: 30000 });
  await shot("signed-in-again");
  // A second start while the closed page's grace runs keeps the launcher and opens its window;
  // the launcher still runs well after the grace.
  await page().close();
  assert.equal(await launcher.secondStart(), 0, launcher.output());
  main = await launcher.nextWindow();
  await page().locator(".shell").waitFor({ timeout: 60000 });
  assert.equal(await launcher.exited(16000), false, "the launcher ended after a second start:\n" + launcher.output());
  await shot("second-start-during-close");
  await button(t("shell.window.close")).click();
  await launcherEnded("Close after the second start");
  await page().getByRole("heading", { name: t("host.ended.title") }).waitFor({ timeout: 20000 });

  main = await launcher.start();
  // The player who signed in stays signed in.
  await page().locator(".shell").waitFor({ timeout: 60000 });
  await shot("new-window");
  // The page's end is seen at once: the launcher ends after the four seconds' grace and its exit.
  await page().close();
  await launcherEnded("Closing the main window's page", 15000);
});
