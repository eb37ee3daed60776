// The store page in Chromium against the real launcher headless and the fake network, in all
// eight languages: the catalog with its featured game and pictures, the game's store page with
// its library panel and platforms, and its Play, which adds the game and leads to the install
// panel. Screenshots of each language land in the artefacts folder.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, mkdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { startFakeNetwork } from "./fake_network.mjs";
import { artefactPath, launchBrowser, startLauncher, openAddress } from "./launcher_harness.mjs";
import { text } from "./interface_texts.mjs";

const LANGS = ["en", "pt-BR", "es", "fr", "de", "it", "pl", "ru"];
const EMAIL = "store.page@example.test";
const PASSWORD = "pw-store-page-1";
let net;
let launcher;
let browser;
let seed;

before(async () => {
  seed = mkdtempSync(path.join(tmpdir(), "qlm-e2e-store-"));
  mkdirSync(path.join(seed, "home"), { recursive: true });
  net = await startFakeNetwork();
  await net.addPlayer({ email: EMAIL, password: PASSWORD, accountId: "acc-store-page" });
  launcher = await startLauncher({ ...net.env, HOME: path.join(seed, "home") });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await launcher?.stop();
  await net?.stop();
  if (seed) rmSync(seed, { recursive: true, force: true });
});

// The main window in a browser that speaks `lang`; the first one signs in through the form.
async function open(lang, signIn = false) {
  const context = await browser.newContext({ locale: lang, viewport: { width: 1180, height: 820 } });
  const page = await context.newPage();
  const { url, token } = launcher.readReady().windows.main;
  await page.goto(await openAddress(launcher));
  const t = (key, params) => text(lang, key, params);
  if (signIn) {
    await page.getByLabel(t("common.email")).fill(EMAIL);
    await page.getByLabel(t("common.password"), { exact: true }).fill(PASSWORD);
    await page.getByRole("button", { name: t("common.signIn"), exact: true }).click();
  }
  await page.locator('.shell [data-page="store"]').waitFor({ timeout: 30000 });
  return { context, page, t };
}

async function shot(page, name) {
  await page.evaluate(() => document.fonts.ready);
  await page.waitForTimeout(500);
  const raw = await page.evaluate(() => document.body.innerText.match(/\b(?:store|catalog|library|game|gamePage|common|shell)\.[a-z][\w.]+/));
  assert.equal(raw, null, `raw key on ${name}`);
  await page.screenshot({ path: artefactPath(`${name}.png`) });
}

test("the catalog and the game's store page in every language", async () => {
  for (const [i, lang] of LANGS.entries()) {
    const { context, page, t } = await open(lang, i === 0);
    const name = t("library.gameTitle");
    const featured = page.getByRole("region", { name: t("store.featured.aria", { name }) });
    await featured.getByRole("heading", { name }).waitFor();
    await featured.getByText(t("catalog.gravewind.edition"), { exact: true }).waitFor();
    await featured.getByText(t("store.badge.live")).waitFor();
    await page.getByRole("heading", { name: t("catalog.section.live") }).waitFor();
    const pictures = await page.locator(".store-hero-art, .store-card .game-cover-art, .store-hero-logo").evaluateAll((imgs) =>
      imgs.map((img) => img.complete && img.naturalWidth > 0));
    assert.ok(pictures.length >= 3 && pictures.every(Boolean), `pictures ${JSON.stringify(pictures)}`);
    await shot(page, `store-${lang}`);

    await page.getByRole("button", { name: t("store.view") }).click();
    await page.getByRole("heading", { name: t("store.about.title") }).waitFor();
    const panel = page.getByRole("region", { name: t("store.library.title") });
    await panel.getByRole("button", { name: t("store.library.add") }).waitFor();
    const rows = page.locator(".store-platform-table tr");
    assert.deepEqual(await rows.evaluateAll((r) => r.map((x) => x.dataset.supported)), ["true", "true", "false"]);
    await page.getByText(t("store.platforms.unsupported")).waitFor();
    await shot(page, `store-game-${lang}`);
    await context.close();
  }
});

test("Play on the game's store page adds the game and leads to the install panel", async () => {
  const { context, page, t } = await open("pt-BR");
  await page.getByRole("button", { name: t("store.view") }).click();
  const play = page.locator(".store-game .store-hero").getByRole("button", { name: t("game.play.aria", { name: t("library.gameTitle") }) });
  await play.waitFor();
  await page.waitForFunction(() => !document.querySelector(".store-game .store-hero .play-button")?.disabled, null, { timeout: 15000 });
  await play.click();
  await page.locator('[data-page="library"]').waitFor();
  await page.locator(".install-panel").getByRole("heading", { name: t("gameInstall.title.setup") }).waitFor();
  assert.equal(await page.getByRole("dialog").count(), 0);
  const library = await net.control("/requests", { service: "account", method: "PUT", path: "/v1/library/gravewind" });
  assert.equal(library.length, 1);
  await shot(page, "store-play-install-pt-BR");
  // Back on the store page, the panel says the game is in the library.
  await page.getByRole("navigation", { name: t("shell.nav.aria") }).getByRole("button", { name: new RegExp(`^${t("shell.nav.store")}`) }).click();
  await page.getByRole("button", { name: t("store.view") }).click();
  await page.getByRole("region", { name: t("store.library.title") }).getByText(t("store.library.added")).waitFor();
  await context.close();
});
