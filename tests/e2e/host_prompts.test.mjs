// The player's own headless run (no scripted prompts) in Chromium against the real launcher and
// the fake network: the core's folder chooser is a dialog of the main page, answered there; its
// questions and the spend confirmation are windows of their own that the host opens in the
// browser (the test opens what the host handed to the system's browser, as that browser would),
// each closed once answered; the interface size zooms the page. Screenshots of each as test
// artefacts.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, mkdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { startLauncher, launchBrowser, artefactPath, openAddress } from "./launcher_harness.mjs";
import { startFakeNetwork } from "./fake_network.mjs";
import { text } from "./interface_texts.mjs";

const t = (key, params) => text("en", key, params);
const NEWS = {
  locale: "en",
  items: [
    {
      id: "n1",
      title: "Season of Ash",
      summary: "The new season starts.",
      body: "See [the notes](https://news.example.net/season).",
      publishedAt: "2026-03-01T10:00:00Z",
      url: "https://news.example.net/n1",
    },
  ],
};

let net;
let launcher;
let browser;
let seed;
let page;

before(async () => {
  seed = mkdtempSync(path.join(tmpdir(), "qlm-e2e-host-"));
  mkdirSync(path.join(seed, "home"), { recursive: true });
  mkdirSync(path.join(seed, "Games"), { recursive: true });
  net = await startFakeNetwork();
  await net.addPlayer({ email: "iris@example.test", password: "pw-host-1", accountId: "acc-host" });
  await net.control("/account/library", { accountId: "acc-host", entries: [{ game_id: "gravewind", added_at: "2026-03-01T10:00:00Z", link: null }] });
  await net.control("/modules/document", { path: "/news", body: NEWS });
  await net.control("/modules/names", { name: "Iris", rules: { minLength: 3, maxLength: 16, charset: "ascii-alphanumeric" }, taken: [] });
  launcher = await startLauncher({ ...net.env, QLM_HEADLESS_PROMPTS: null, HOME: path.join(seed, "home") });
  browser = await launchBrowser();
  const context = await browser.newContext({ locale: "en", viewport: { width: 1180, height: 760 } });
  page = await context.newPage();
  const { url, token } = launcher.info.windows.main;
  await page.goto(await openAddress(launcher));
  await page.getByLabel(t("common.email")).fill("iris@example.test");
  await page.getByLabel(t("common.password"), { exact: true }).fill("pw-host-1");
  await page.getByRole("button", { name: t("common.signIn"), exact: true }).click();
  await page.locator(".shell").waitFor();
});

after(async () => {
  await browser?.close();
  await launcher?.stop();
  await net?.stop();
  if (seed) rmSync(seed, { recursive: true, force: true });
});

async function shot(target, name) {
  await target.evaluate(() => document.fonts.ready);
  await target.waitForTimeout(600);
  await target.screenshot({ path: artefactPath(`${name}.png`) });
}

const nav = (key, group = "shell.nav.aria") => page.getByRole("navigation", { name: t(group) }).getByRole("button", { name: new RegExp(`^${t(key)}`) });
const panel = () => page.locator(".install-panel").first();
const hostPrompt = (title) => page.getByRole("dialog", { name: title });

test("the install folder is chosen in the page's own folder dialog", async () => {
  await nav("shell.nav.library").click();
  await panel().getByRole("heading", { name: t("gameInstall.title.setup") }).waitFor();
  await page.getByRole("button", { name: t("gameInstall.changeFolder") }).click();
  const dialog = hostPrompt("Choose where to install Gravewind");
  await dialog.waitFor();
  const field = dialog.getByLabel(t("host.folder.label"));
  assert.equal(await field.evaluate((e) => e === document.activeElement), true);
  // It starts where the suggested folder (HOME/Games/Gravewind, not made yet) would be: in its
  // nearest folder that exists.
  assert.equal(await field.inputValue(), path.join(seed, "home"));
  // Nothing in the field: nothing to choose.
  await field.fill("");
  assert.equal(await dialog.getByRole("button", { name: t("host.folder.choose") }).isDisabled(), true);
  const games = path.join(seed, "Games");
  // A path no system chooser returns is refused with its reason; the dialog stays.
  await field.fill(games + "/../Games");
  await field.press("Enter");
  await dialog.getByText(t("host.folder.refused.dots")).waitFor();
  await field.fill(games);
  await shot(page, "host-folder-prompt");
  await field.press("Enter");
  await dialog.waitFor({ state: "detached" });
  await panel().getByText(path.join(games, "Gravewind"), { exact: true }).waitFor();
  assert.ok(launcher.output().includes("headless prompt: Choose where to install Gravewind"));

  // Cancelled with Escape: the folder stays.
  await page.waitForTimeout(1100);  // the prompt slot's pause after the last prompt
  await page.getByRole("button", { name: t("gameInstall.changeFolder") }).click();
  await hostPrompt("Choose where to install Gravewind").waitFor();
  // Opened again, it starts at the chosen folder (its Gravewind folder is still to be made).
  assert.equal(await hostPrompt("Choose where to install Gravewind").getByLabel(t("host.folder.label")).inputValue(), games);
  await page.keyboard.press("Escape");
  await hostPrompt("Choose where to install Gravewind").waitFor({ state: "detached" });
  await page.waitForTimeout(300);
  await panel().getByText(path.join(games, "Gravewind"), { exact: true }).waitFor();
});

// The addresses the host handed to the system's browser (recorded in the opened file), in order.
const openedWindows = () =>
  (existsSync(launcher.opened) ? readFileSync(launcher.opened, "utf8") : "").split("\n").filter((l) => l.includes("/?qlm_open="));

// Opens what the host handed to the system's browser last, as that browser would, once it has.
async function nextOpenedWindow(before) {
  for (let i = 0; i < 200 && openedWindows().length <= before; i++) await page.waitForTimeout(50);
  const addresses = openedWindows();
  assert.ok(addresses.length > before, "the host opened no window");
  const opened = await page.context().newPage();
  await opened.goto(addresses.at(-1));
  return opened;
}

test("a question of the core is answered in a window the host opens: a quick press does not count, a read one does", async () => {
  await page.getByRole("button", { name: t("gamePage.open", { name: "Gravewind" }) }).click();
  const news = page.locator('[data-section="news"]');
  await news.getByRole("button", { name: /Season of Ash/ }).click();
  const link = news.locator(".md-body button").first();
  const openedLinks = () => (existsSync(launcher.opened) ? readFileSync(launcher.opened, "utf8") : "")
    .split("\n").filter((l) => l.startsWith("https://"));
  const card = page.getByRole("region", { name: t("host.window.region") }).locator('[data-label="prompt"]');

  // Pressed at once, the question counts as not read: nothing opens.
  await page.waitForTimeout(1100);
  let before = openedWindows().length;
  await link.click();
  let question = await nextOpenedWindow(before);
  await question.getByRole("heading", { name: "Open this link?" }).waitFor();
  await question.getByText("Site: news.example.net").waitFor();
  // The main page shows no dialog of it, only where its window is.
  assert.equal(await page.getByRole("dialog", { name: "Open this link?" }).count(), 0);
  await card.waitFor();
  await question.getByRole("button", { name: "Open in browser" }).click();
  await card.waitFor({ state: "detached" });
  await page.waitForTimeout(500);
  assert.deepEqual(openedLinks(), []);
  await question.close();

  await page.waitForTimeout(1100);
  before = openedWindows().length;
  await link.click();
  question = await nextOpenedWindow(before);
  const cancel = question.getByRole("button", { name: t("common.cancel") });
  await cancel.waitFor();
  // The cancel button has the focus, as in a native dialog.
  assert.equal(await cancel.evaluate((e) => e === document.activeElement), true);
  await shot(question, "host-question-window");
  await shot(page, "host-question-window-main");
  await question.waitForTimeout(1600);
  await question.getByRole("button", { name: "Open in browser" }).click();
  for (let i = 0; i < 100 && openedLinks().length === 0; i++) await page.waitForTimeout(50);
  assert.deepEqual(openedLinks(), ["https://news.example.net/season"]);
  await question.close();
});

test("the spend confirmation opens as a browser window of its own, opened by the host, and closes once answered", async () => {
  const convert = page.getByTestId("convert-section");
  await convert.waitFor();
  await page.waitForTimeout(1100);  // the confirmation waits out the prompt slot's pause too
  const before = openedWindows().length;
  await convert.locator('[data-offer="coins-100"]').getByRole("button", { name: t("wallet.convert.button") }).click();
  const card = page.getByRole("region", { name: t("host.window.region") }).locator('[data-label="confirm"]');
  await card.getByText(t("host.window.waiting", { name: t("host.window.confirm") })).waitFor();
  const popup = await nextOpenedWindow(before);
  await popup.locator(".confirm-shell").waitFor();
  assert.equal(await popup.title(), "Convert QLM Credits?");
  // The spent address is gone from the window's history entry.
  assert.equal(new URL(popup.url()).search, "");
  await card.getByText(t("host.window.shown", { name: t("host.window.confirm") })).waitFor();
  await popup.locator('.confirm-accept[data-ready="true"]').waitFor();
  await shot(popup, "host-confirm-window");
  await shot(page, "host-confirm-window-main");

  // Closed by the player before answering, the host opens it again from its card.
  const spent = openedWindows().length;
  await popup.close();
  await card.getByText(t("host.window.waiting", { name: t("host.window.confirm") })).waitFor();
  await card.getByRole("button", { name: t("host.window.open") }).click();
  const second = await nextOpenedWindow(spent);
  await second.locator('.confirm-accept[data-ready="true"]').waitFor();
  await second.locator(".confirm-accept").click();
  await card.waitFor({ state: "detached" });
  // The spend went ahead once confirmed: the service took the conversion.
  const delivered = t("wallet.convert.delivered", { quantity: "100", currency: t("wallet.currency.platinum") });
  const taken = t("wallet.conversion.state.pending", { credits: "10", quantity: "100", currency: t("wallet.currency.platinum") });
  await convert.getByText(new RegExp(`^(${delivered}|${taken})$`)).waitFor();
  assert.equal(await convert.getByRole("alert").count(), 0);
  await shot(page, "host-converted");
  if (!second.isClosed()) await second.close();
});

test("the interface size zooms the headless page", async () => {
  await nav("shell.nav.settings", "shell.nav.footAria").click();
  const title = page.getByRole("heading", { name: t("settings.size"), exact: true });
  await title.waitFor();
  const small = await title.boundingBox();
  assert.equal(await page.evaluate(() => document.documentElement.style.zoom), "0.85");
  await page.getByRole("group", { name: t("settings.size") }).getByRole("button", { name: t("settings.size.large") }).click();
  await page.waitForFunction(() => document.documentElement.style.zoom === "1");
  const large = await title.boundingBox();
  assert.ok(large.height > small.height * 1.1, `${small.height} -> ${large.height}`);
  await shot(page, "host-interface-size-large");
  // The page's own requests without its token are refused; the host told the bridge the zoom.
  assert.equal(await page.evaluate(async () => (await fetch("/__qlm/window")).status), 403);
  await page.getByRole("group", { name: t("settings.size") }).getByRole("button", { name: t("settings.size.small") }).click();
  await page.waitForFunction(() => document.documentElement.style.zoom === "0.85");
});
