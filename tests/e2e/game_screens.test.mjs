// The library, game page, friends page and in-game name screens in Chromium against the real
// launcher headless and the fake network (account, library and the game's module services):
// news drawn from the core's markdown with a hostile link left as text, the maintenance banner,
// a friend request sent and accepted, an invite toast, and a name checked while typing and
// claimed. Screenshots of the library, game page and friends page, in English and in Brazilian
// Portuguese, land in the test artefacts.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { startLauncher, launchBrowser, openAddress } from "./launcher_harness.mjs";
import { startFakeNetwork } from "./fake_network.mjs";
import { text } from "./interface_texts.mjs";

const ARTEFACTS = process.env.QLM_E2E_ARTEFACTS ?? path.join(process.cwd(), "e2e-artefacts");
let net;
let launcher;
let browser;

const inMinutes = (m) => new Date(Date.now() + m * 60_000).toISOString().replace(/\.\d+Z$/, "Z");
const NEWS = {
  locale: "en",
  items: [
    {
      id: "n1",
      title: "Season of Ash",
      summary: "The new season starts with a hunt across the dunes.",
      body:
        "## Highlights\n- A **new** map\n- See [the notes](https://news.example.net/season)\n\n" +
        "Do not press [click me](javascript:alert(1)) or <script>alert(2)</script>.",
      publishedAt: "2026-03-01T10:00:00Z",
      url: "https://news.example.net/n1",
    },
    { id: "n2", title: "Founders' weekend", publishedAt: "2026-02-20T10:00:00Z" },
  ],
};
const PATCH_NOTES = {
  locale: "en",
  items: [
    { id: "p2", version: "1.4.2", title: "Embers rekindled", body: "- Hunts end *faster*\n- Fixed `ember` counts", publishedAt: "2026-03-02T10:00:00Z" },
    { id: "p1", version: "1.4.1", title: "First light", body: "Smaller fixes.", publishedAt: "2026-02-10T10:00:00Z" },
  ],
};

before(async () => {
  mkdirSync(ARTEFACTS, { recursive: true });
  net = await startFakeNetwork();
  const docs = {
    "/news": NEWS,
    "/patch-notes": PATCH_NOTES,
    "/game-version": { version: "1.4.2", patchNoteId: "p2" },
    "/notices": { locale: "en", announcements: [{ id: "a1", text: "Double embers all weekend.", tone: "info" }], tags: [{ id: "t1", text: "Season 3", tone: "success" }] },
    "/maintenance": {
      state: "draining",
      playBlocked: true,
      serverTime: inMinutes(0),
      locale: "en",
      reason: "Server upgrade",
      startsAt: inMinutes(-5),
      expectedBackAt: inMinutes(40),
    },
  };
  for (const [p, body] of Object.entries(docs)) await net.control("/modules/document", { path: p, body });
  await net.control("/modules/player", { id: "p-rook", name: "Rook", state: "online" });
  await net.control("/modules/friend", { id: "p-kestrel", name: "Kestrel", state: "hub" });
  await net.control("/modules/friend", { id: "p-moth", name: "Moth", state: "offline" });
  await net.control("/modules/incoming-request", { id: "p-lyra", name: "Lyra", state: "online" });
  await net.control("/modules/invite", { id: "invite-kestrel-0001", from: { id: "p-kestrel", name: "Kestrel" } });
  await net.control("/modules/names", { name: null, rules: { minLength: 3, maxLength: 16, charset: "ascii-alphanumeric" }, taken: ["Taken1"] });
  launcher = await startLauncher(net.env);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await launcher?.stop();
  await net?.stop();
});

async function signedIn(lang, email, accountId) {
  await net.addPlayer({ email, password: "pw-games-1", accountId });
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
  await page.getByLabel(t("common.password"), { exact: true }).fill("pw-games-1");
  await page.getByRole("button", { name: t("common.signIn"), exact: true }).click();
  await page.locator(".shell").waitFor();
  return { context, page, t };
}

async function shot(page, name, lang) {
  await page.evaluate(() => document.fonts.ready);
  await page.waitForTimeout(700);
  const raw = await page.evaluate(() =>
    document.body.innerText.match(/\b(?:social|friends|gamename|gamePage|module|library|store|games?|common)\.[a-z][\w.]+/),
  );
  assert.equal(raw, null, `raw key on ${name}`);
  await page.screenshot({ path: path.join(ARTEFACTS, `${name}-${lang}.png`) });
}

const nav = (page, t, key) => page.getByRole("navigation", { name: t("shell.nav.aria") }).getByRole("button", { name: new RegExp(`^${t(key)}`) });

test("the library, the game page with news, notices and maintenance, and a link only through the core", async () => {
  const { context, page, t } = await signedIn("en", "games.en@example.test", "games-en");
  await nav(page, t, "shell.nav.library").click();
  const card = page.locator('.game-card[data-game="gravewind"]');
  await card.waitFor();
  await card.getByText(t("gamename.pending")).waitFor();
  await page.getByRole("button", { name: t("library.tab.all", { count: 1 }) }).waitFor();
  await shot(page, "library", "en");

  await page.getByRole("button", { name: t("gamePage.open", { name: "Gravewind" }) }).click();
  const game = page.getByRole("region", { name: t("gamePage.aria", { name: "Gravewind" }) });
  await game.waitFor();
  await page.getByTestId("game-version").getByText(t("gamePage.version.value", { version: "1.4.2" })).waitFor();
  const banner = page.getByTestId("maintenance-notice");
  await banner.waitFor();
  assert.equal(await banner.getAttribute("data-kind"), "blocked");
  assert.match(await banner.innerText(), /Gravewind is under maintenance until .* \(Brasília time\)\.\s*Reason: Server upgrade/);
  await page.getByRole("region", { name: t("module.notices.aria") }).getByText("Double embers all weekend.").waitFor();
  const notes = page.locator('[data-section="patch-notes"]');
  await notes.getByText("Embers rekindled").waitFor();
  await notes.getByText(t("module.patchNotes.current")).first().waitFor();
  await shot(page, "game-page", "en");

  // The post: markdown drawn as elements, the hostile link and the markup left as plain text.
  const news = page.locator('[data-section="news"]');
  await news.getByRole("button", { name: /Season of Ash/ }).click();
  await news.getByRole("heading", { name: "Highlights", level: 4 }).waitFor();
  assert.equal(await news.locator(".md-body strong").innerText(), "new");
  const body = await news.locator(".md-body").innerText();
  assert.ok(body.includes("[click me](javascript:alert(1))"), body);
  assert.ok(body.includes("<script>alert(2)</script>"), body);
  assert.equal(await news.locator(".md-body script").count(), 0);
  const links = news.locator(".md-body button");
  assert.equal(await links.count(), 1);
  assert.equal(await links.first().getAttribute("aria-label"), t("module.link.aria", { text: "the notes" }));
  assert.equal(await links.first().getAttribute("title"), "news.example.net");
  // The served link goes to the core, which asks first; no answer given, so the core answers
  // that it was declined and nothing opens.
  const answered = page.waitForResponse((r) => r.url().endsWith("/__qlm/ipc/game_module_open_link"), { timeout: 60000 });
  await links.first().click();
  const answer = await answered;
  assert.equal(answer.status(), 200);
  assert.equal(await answer.text(), "false");
  for (let i = 0; i < 400 && !launcher.output().includes("headless prompt: Open this link?"); i++) await page.waitForTimeout(50);
  assert.ok(launcher.output().includes("headless prompt: Open this link?"));
  assert.equal(existsSync(launcher.opened) ? readFileSync(launcher.opened, "utf8") : "", "");
  // A declined link is no failure: no message stands under the section.
  assert.equal(await news.getByRole("alert").count(), 0);
  await shot(page, "news-post", "en");
  await context.close();
});

test("an invite toast, a friend request sent and accepted, and one received and accepted", async () => {
  const { context, page, t } = await signedIn("en", "friends.en@example.test", "friends-en");
  const toasts = page.getByRole("region", { name: t("social.invites.title") });
  await toasts.getByText(t("social.invite.from", { name: "Kestrel" })).waitFor();
  await toasts.getByRole("button", { name: t("social.invite.accept") }).waitFor();
  await nav(page, t, "shell.nav.friends").click();
  const badge = page.getByRole("status", { name: "2 pending invites or requests" });
  await badge.waitFor();

  const panel = page.locator(".social-panel");
  await panel.locator('.friend-row[data-player="p-kestrel"]').getByText("In Emberhold, the hub town").waitFor();
  await panel.getByLabel(t("social.add.label")).fill("  Rook ");
  await panel.getByRole("button", { name: t("social.add.button") }).click();
  await panel.getByText(t("social.add.outcome.requested", { name: "Rook" })).waitFor();
  await shot(page, "friends", "en");

  // Rook accepts on their side; a refresh once the core's ten-second window for forced reads has
  // passed shows the new friend.
  await net.control("/modules/accept-outgoing", { id: "p-rook" });
  await page.waitForTimeout(10_500);
  await panel.getByRole("button", { name: t("social.refresh") }).click();
  await panel.locator('.friend-row[data-player="p-rook"]').waitFor();

  await panel.getByRole("button", { name: t("social.tab.requests", { count: 1 }) }).click();
  await panel.locator('.friend-row[data-player="p-lyra"]').getByRole("button", { name: t("social.requests.accept") }).click();
  await panel.getByText(t("social.requests.empty")).waitFor();
  await panel.getByRole("button", { name: t("social.tab.friends") }).click();
  await panel.locator('.friend-row[data-player="p-lyra"]').waitFor();
  const state = await net.control("/modules/state");
  assert.ok(state.friends.includes("p-rook") && state.friends.includes("p-lyra"), JSON.stringify(state));

  await toasts.getByRole("button", { name: t("social.invite.dismiss") }).click();
  await toasts.waitFor({ state: "detached" });
  await context.close();
});

test("the in-game name is checked while typing and claimed", async () => {
  const { context, page, t } = await signedIn("en", "names.en@example.test", "names-en");
  await nav(page, t, "shell.nav.library").click();
  await page.getByRole("button", { name: t("gamePage.open", { name: "Gravewind" }) }).click();
  await page.getByText(t("gamename.playBlocked", { gameName: "Gravewind" })).waitFor();
  await page.getByRole("button", { name: t("gamename.choose") }).click();
  const dialog = page.getByRole("dialog", { name: t("gamename.title", { gameName: "Gravewind" }) });
  await dialog.waitFor();
  const field = dialog.getByLabel(t("gamename.label", { gameName: "Gravewind" }));
  // The Confirm button stays where it is while the hints change under the field.
  const confirm = dialog.getByRole("button", { name: t("gamename.confirm") });
  // Its place within the dialog, which the dialog's opening movement leaves alone.
  const top = () => confirm.evaluate((b) => b.offsetTop);
  // The suggested name is checked first: its note and its answer show together.
  await dialog.getByText(t("gamename.suggested")).waitFor();
  await dialog.getByText(t("gamename.free")).waitFor();
  const opened = await top();
  await field.fill("ab");
  await dialog.getByText(t("gamename.local.length", { min: 3, max: 16 })).waitFor();
  assert.equal(await top(), opened, "Confirm moved once typing began");
  await field.fill("Taken1");
  await dialog.getByText(t("gamename.hint.NAME_TAKEN")).waitFor();
  await field.fill("Wren42");
  await dialog.getByText(t("gamename.free")).waitFor();
  assert.equal(await top(), opened, "Confirm moved with the hint");
  await shot(page, "game-name", "en");
  await dialog.getByRole("button", { name: t("gamename.confirm") }).click();
  await dialog.getByText(t("gamename.chosen")).waitFor();
  await dialog.getByText("Wren42", { exact: true }).waitFor();
  // The chosen name shows in the letter case it was typed in (the game's face has capitals only).
  const face = await dialog.getByText("Wren42", { exact: true }).evaluate((e) => getComputedStyle(e).fontFamily);
  assert.doesNotMatch(face, /Cinzel/, face);
  assert.equal((await net.control("/modules/state")).gameName, "Wren42");
  const checks = await net.control("/requests", { service: "modules", method: "POST", path: "/launcher/v1/gamename/v1/availability" });
  assert.deepEqual(checks.map((r) => r.json.name).slice(1), ["Taken1", "Wren42"]);
  await dialog.getByRole("button", { name: t("gamename.done") }).click();
  await page.getByText(t("gamename.playBlocked", { gameName: "Gravewind" })).waitFor({ state: "detached" });
  await context.close();
});

test("[pt-BR] the library, game page and friends page", async () => {
  const lang = "pt-BR";
  const { context, page, t } = await signedIn(lang, "games.pt@example.test", "games-pt");
  await nav(page, t, "shell.nav.library").click();
  await page.locator('.game-card[data-game="gravewind"]').waitFor();
  await shot(page, "library", lang);
  await page.getByRole("button", { name: t("gamePage.open", { name: "Gravewind" }) }).click();
  await page.getByTestId("maintenance-notice").waitFor();
  await page.locator('[data-section="news"]').getByText("Season of Ash").waitFor();
  await shot(page, "game-page", lang);
  await nav(page, t, "shell.nav.friends").click();
  await page.locator('.social-panel .friend-row[data-player="p-kestrel"]').waitFor();
  await shot(page, "friends", lang);
  await context.close();
});
