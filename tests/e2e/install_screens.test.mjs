// The install, first-run and downloads screens in Chromium against the real launcher headless and
// the fake network: a first-run start shows its hint and opens the library, the folder choice
// answers from scripted prompts, an install that stops, is tried again, moves on a slow line
// (the bar and the time text follow the progress events), is paused and continued to its end;
// a repair of a damaged file; the downloads page with its history and speed graph. Every view is
// captured in English and in Brazilian Portuguese as a test artefact.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, mkdirSync, readFileSync, writeFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { startLauncher, launchBrowser, artefactPath, openAddress } from "./launcher_harness.mjs";
import { startFakeNetwork } from "./fake_network.mjs";
import { text } from "./interface_texts.mjs";

const LANGS = ["en", "pt-BR"];
const build = JSON.parse(readFileSync(path.join(process.env.QLM_WEB_DIR, "../../../tests/fixtures/base-build/files.json"), "utf8"));
const sha = (file) => build.arquivos.find((a) => a.path === file).sha256;
const SHIPPING = "Morrow/Binaries/Win64/Gravewind-Win64-Shipping.exe";
const EXE = sha(SHIPPING);
const EXE_SIZE = build.arquivos.find((a) => a.path === SHIPPING).size;
// The game's bytes the install counts: every file of the list but the program it never installs.
const GAME_SIZE = build.arquivos.filter((a) => a.path !== "Gravewind.exe").reduce((n, a) => n + a.size, 0);

let net;
let launcher;
let browser;
let seed;
let games;
const pages = {};

before(async () => {
  seed = mkdtempSync(path.join(tmpdir(), "qlm-e2e-install-"));
  games = path.join(seed, "Games");
  mkdirSync(games, { recursive: true });
  mkdirSync(path.join(seed, "home"), { recursive: true });
  const prompts = path.join(seed, "prompts.json");
  // One answer per folder dialog, in order: the install folder the player picks.
  writeFileSync(prompts, JSON.stringify([{ folder: games }]));
  net = await startFakeNetwork();
  await net.addPlayer({ email: "wren@example.test", password: "pw-install-1", accountId: "acc-install" });
  // The library holds the game, so the library page offers to install it.
  await net.control("/account/library", { accountId: "acc-install", entries: [{ game_id: "gravewind", added_at: "2026-03-01T10:00:00Z", link: null }] });
  launcher = await startLauncher(
    { ...net.env, QLM_HEADLESS_PROMPTS: prompts, HOME: path.join(seed, "home") },
    { args: ["--first-run=gravewind"] },
  );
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
  const { url, token } = launcher.readReady().windows.main;
  await page.goto(await openAddress(launcher));
  return { context, page, t: (key, params) => text(lang, key, params) };
}

async function shot(page, name, lang) {
  await page.evaluate(() => document.fonts.ready);
  await page.waitForTimeout(500);
  // A screen that shows a raw text key is broken, whatever else it shows.
  const raw = await page.evaluate(() => document.body.innerText.match(/\b(?:gameInstall|downloads|settings|library|coreError|game)\.[a-z][\w.]+/));
  assert.equal(raw, null, `raw key on ${name}`);
  await page.screenshot({ path: artefactPath(`${name}-${lang}.png`) });
}

const fault = (body) => net.control("/modules/base-fault", body);
const panel = (page) => page.locator(".install-panel").first();
const percentOf = async (page) => Number((await page.locator(".install-progress-percent").innerText()).replace(/[^\d.,]/g, "").replace(",", "."));

test("a first-run start shows the hint on the sign-in screen and opens the library once signed in", async () => {
  for (const lang of LANGS) {
    const p = await openPage(lang);
    pages[lang] = p;
    await p.page.getByText(p.t("auth.login.firstRunHint")).waitFor();
    await shot(p.page, "first-run-hint", lang);
  }
  const { page, t } = pages.en;
  await page.getByLabel(t("common.email")).fill("wren@example.test");
  await page.getByLabel(t("common.password"), { exact: true }).fill("pw-install-1");
  await page.getByRole("button", { name: t("common.signIn"), exact: true }).click();
  await page.locator('[data-page="library"]').waitFor();
  await pages["pt-BR"].page.reload();
  await pages["pt-BR"].page.locator('[data-page="library"]').waitFor();
});

test("the set-up view offers the suggested folder, then the one the player picks", async () => {
  for (const lang of LANGS) {
    const { page, t } = pages[lang];
    await panel(page).getByRole("heading", { name: t("gameInstall.title.setup") }).waitFor();
    await page.getByText(path.join(seed, "home", "Games", "Gravewind"), { exact: true }).waitFor();
    await page.getByText(/ · /).first().waitFor();
    await shot(page, "install-setup", lang);
  }
  const { page, t } = pages.en;
  await page.getByRole("button", { name: t("gameInstall.changeFolder") }).click();
  await page.getByText(path.join(games, "Gravewind"), { exact: true }).waitFor();
});

test("an install that stops says why and keeps its figures", async () => {
  // Every round of the first file fails: the run ends failed, the rest stays downloaded.
  for (let i = 0; i < 3; i++) await fault({ sha256: EXE, status: 503 });
  const { page, t } = pages.en;
  await page.getByRole("button", { name: t("gameInstall.install") }).click();
  for (const lang of LANGS) {
    const p = pages[lang];
    await panel(p.page).getByRole("heading", { name: p.t("gameInstall.title.failed") }).waitFor({ timeout: 30000 });
    await panel(p.page).getByRole("alert").getByText(p.t("coreError.gameInstall.network")).waitFor();
    await panel(p.page).getByText(path.join(games, "Gravewind"), { exact: true }).waitFor();
    await shot(p.page, "install-failed", lang);
  }
});

test("tried again on a slow line, the bar and the time text follow the progress; pause and continue", async () => {
  // Only the executable is left to fetch; it moves 250 bytes every quarter second, in the run
  // after Try again and again after Continue.
  for (let i = 0; i < 2; i++) await fault({ sha256: EXE, trickleBytes: 250, trickleMs: 250 });
  const { page, t } = pages.en;
  await page.getByRole("button", { name: t("gameInstall.retry") }).click();
  await panel(page).getByRole("heading", { name: t("gameInstall.title.running") }).waitFor();
  await page.getByText(t("gameInstall.phase.downloading")).waitFor({ timeout: 20000 });
  // The time left shows only once the core knows the rate.
  const eta = page.locator(".install-progress-eta");
  await eta.waitFor({ timeout: 10000 });
  assert.match(await eta.innerText(), /^\d+ (s|min) left$/);
  await page.locator(".install-progress-speed").waitFor();
  const first = await percentOf(page);
  await page.waitForFunction((p) => {
    const v = document.querySelector(".install-progress-percent")?.textContent ?? "";
    return Number(v.replace(/[^\d.]/g, "")) > p;
  }, first, { timeout: 10000 });
  const bar = Number(await page.locator(".install-progress [role=progressbar]").getAttribute("aria-valuenow"));
  assert.ok(bar > 0 && bar < 100, `bar at ${bar}`);
  for (const lang of LANGS) {
    const p = pages[lang];
    await panel(p.page).getByRole("heading", { name: p.t("gameInstall.title.running") }).waitFor();
    await p.page.locator(".install-progress-eta").waitFor();
    await shot(p.page, "install-running", lang);
  }

  await page.getByRole("button", { name: t("gameInstall.pause") }).click();
  for (const lang of LANGS) {
    const p = pages[lang];
    await panel(p.page).getByRole("heading", { name: p.t("gameInstall.title.paused") }).waitFor({ timeout: 20000 });
    await shot(p.page, "install-paused", lang);
  }
  // The paused figures are the core's: the game's bytes on disk, the part of the stopped file
  // included, of the whole list, as the running bar counted them.
  const paused = Number(await panel(page).locator("[role=progressbar]").getAttribute("aria-valuenow"));
  assert.ok(paused >= bar && paused < 100, `paused at ${paused}, the running bar was at ${bar}`);
  assert.match(await panel(page).locator(".install-desc").innerText(), new RegExp(` of ${Math.round(GAME_SIZE / 1000)} KB downloaded`));

  await page.getByRole("button", { name: t("gameInstall.resume") }).click();
  await panel(page).getByRole("heading", { name: t("gameInstall.title.running") }).waitFor();
  // Done: the game is located, so the library no longer offers to install it.
  await panel(page).waitFor({ state: "detached", timeout: 30000 });
  assert.equal(readFileSync(path.join(games, "Gravewind", SHIPPING)).length, EXE_SIZE);
});

test("the repair finds a damaged file and downloads it again", async () => {
  writeFileSync(path.join(games, "Gravewind", SHIPPING), "damaged");
  await fault({ sha256: EXE, trickleBytes: 1000, trickleMs: 300 });
  const { page, t } = pages.en;
  await page.getByRole("button", { name: t("gamePage.open", { name: "Gravewind" }) }).click();
  await page.getByRole("button", { name: t("gamePage.settings.open", { name: "Gravewind" }) }).click();
  const dialog = page.getByRole("dialog");
  await dialog.getByRole("heading", { name: t("gameInstall.repair.title") }).waitFor();
  await dialog.getByRole("button", { name: t("gameInstall.repair.button") }).click();
  await dialog.getByRole("heading", { name: t("gameInstall.title.repairing") }).waitFor();
  await dialog.locator(".install-progress").waitFor();
  await shot(page, "repair-running", "en");
  await dialog.getByText(t("gameInstall.repair.done")).waitFor({ timeout: 30000 });
  await shot(page, "repair-done", "en");
  assert.equal(readFileSync(path.join(games, "Gravewind", SHIPPING)).length, EXE_SIZE);
  await page.keyboard.press("Escape");
});

test("the downloads page keeps the history and the speed graph of the session", async () => {
  for (const lang of LANGS) {
    const { page, t } = pages[lang];
    await page.getByRole("navigation", { name: t("shell.nav.aria") }).getByRole("button", { name: t("shell.nav.downloads") }).click();
    await page.locator('[data-page="downloads"]').waitFor();
    const done = page.getByRole("region", { name: t("downloads.completed.title", { count: 2 }) });
    await done.waitFor();
    const game = t("library.gameTitle");
    await done.getByText(t("downloads.completed.entryVersion", { name: game, kind: t("downloads.kind.repair"), version: "1.14.7" })).waitFor();
    await done.getByText(t("downloads.completed.entryVersion", { name: game, kind: t("downloads.kind.install"), version: "1.14.7" })).waitFor();
    const points = await page.locator(".speed-graph-net").getAttribute("points");
    assert.ok(points.split(" ").length >= 2, points);
    assert.ok(points.split(" ").some((p) => Number(p.split(",")[1]) < 62), `no rate drawn: ${points}`);
    assert.equal(await page.locator(".dlm-footer").getAttribute("data-kind"), "done");
    await done.getByRole("button", { name: t("downloads.completed.detailsAria", { title: t("downloads.completed.entryVersion", { name: game, kind: t("downloads.kind.install"), version: "1.14.7" }) }) }).click();
    await done.locator(".dl-details").waitFor();
    await shot(page, "downloads-page", lang);
  }
});
