// The whole player road in Chromium against the real launcher headless and the fake network of
// every service: register, verify the e-mail code; add and select a local server; install the
// tiny test build with a pause and a resume, then verify it; the overlay release fetched,
// verified and applied; a graphics setting saved to the game's files; Play starts the stand-in
// game through the starter, the game runs and ends; credits bought with PIX, paid by the fake,
// and converted with the spend confirmed in the confirmation window; sign out. A screenshot at
// each step lands in the test artefacts. After the run no password, code or token of the run is
// in any log file.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { mkdtempSync, mkdirSync, readFileSync, readdirSync, statSync, writeFileSync, existsSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { startLauncher, launchBrowser, openWindow, artefactPath, waitForWindow } from "./launcher_harness.mjs";
import { startFakeNetwork } from "./fake_network.mjs";
import { text } from "./interface_texts.mjs";

const t = (key, params) => text("en", key, params);
const EMAIL = "road.runner@example.test";
const PASSWORD = "road-secret-pass-9";
const EMAIL_CODE = "246810";
const PAYMENT_ID = "6f1c2d3e-4b5a-4c6d-8e7f-0123456789ab";
const build = JSON.parse(readFileSync(path.join(process.env.QLM_WEB_DIR, "../../../tests/fixtures/base-build/files.json"), "utf8"));
const PAK = build.arquivos.find((a) => a.path === "Morrow/Content/Paks/Morrow_0-WindowsClient.pak").sha256;

let net;
let launcher;
let browser;
let seed;
let main;
let step = 0;

before(async () => {
  seed = mkdtempSync(path.join(tmpdir(), "qlm-e2e-road-"));
  const games = path.join(seed, "Games");
  mkdirSync(games, { recursive: true });
  mkdirSync(path.join(seed, "home"), { recursive: true });
  const prompts = path.join(seed, "prompts.json");
  writeFileSync(prompts, JSON.stringify([{ folder: games }]));
  net = await startFakeNetwork();
  launcher = await startLauncher({
    ...net.env,
    QLM_MODULE_URL: net.ready.services.modules,
    QLM_HEADLESS_PROMPTS: prompts,
    HOME: path.join(seed, "home"),
  });
  browser = await launchBrowser();
  main = await openWindow(browser, launcher.info.windows.main, { viewport: { width: 1180, height: 820 }, locale: "en-US" });
});

after(async () => {
  await browser?.close();
  await launcher?.stop();
  await net?.stop();
  if (seed) rmSync(seed, { recursive: true, force: true });
});

const page = () => main.page;
const invoke = (name, args) =>
  page().evaluate(([n, a]) => window.__QLM_BRIDGE__.invoke(n, a).then((v) => ({ ok: v }), (e) => ({ error: e })), [name, args]);
const button = (name) => page().getByRole("button", { name, exact: true });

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
  const raw = await p.evaluate(() => document.body.innerText.match(/\b(?:auth|account|common|shell|wallet|store|gameInstall|game|library|coreError)\.[a-z][\w.]+/));
  assert.equal(raw, null, `raw key on ${name}`);
  step += 1;
  const file = artefactPath(`road-${String(step).padStart(2, "0")}-${name}.png`);
  await target.screenshot({ path: file });
  assert.ok(statSync(file).size > 5000, name);
}

const installJob = async () => (await invoke("game_install_overview")).ok?.job ?? null;
const sha256 = (file) => createHash("sha256").update(readFileSync(file)).digest("hex");

test("register and verify the e-mail code", async () => {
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
  await page().locator(".shell").waitFor();
  await shot("signed-in");
});

test("add and select a local server", async () => {
  const backend = net.ready.services.gameBackend;
  const added = await invoke("add_server", { server: { kind: "local", name: "Road LAN", backendUrl: backend + "/" } });
  assert.ok(added.ok, JSON.stringify(added));
  const local = added.ok.find((s) => s.kind === "local");
  await invoke("acknowledge_local_server", { serverId: local.id, remember: true });
  const selected = await invoke("select_server", { serverId: local.id });
  assert.ok(!selected.error, JSON.stringify(selected));
  const list = (await invoke("list_servers")).ok;
  assert.deepEqual(list.filter((s) => s.selected).map((s) => s.id), [local.id]);
  const status = await invoke("native_get_server_status", { serverId: local.id });
  assert.ok(status.ok, JSON.stringify(status));
  await shot("local-server");
  // Back to the official server for the install and the overlay.
  await invoke("select_server", { serverId: "official" });
});

test("install the test build, pause and resume it", async () => {
  // The overlay's first release waits on the module host; the install's end asks for it.
  main.release = await net.control("/modules/overlay-release", { sequence: 1, tag: "road-1", standInStarter: true });
  // The pak stalls midway in the first run, so the pause finds the install running.
  await net.control("/modules/base-fault", { sha256: PAK, afterBytes: 1000, stallMs: 8000 });
  const folder = await invoke("game_install_choose_folder");
  assert.ok(folder.ok?.gameDir, JSON.stringify(folder));
  const started = await invoke("game_install_start");
  assert.ok(started.ok, JSON.stringify(started));
  await until("the install to download", async () => (await installJob())?.phase === "downloading");
  await shot("install-running");
  const paused = await invoke("game_install_pause");
  assert.ok(!paused.error, JSON.stringify(paused));
  await until("the install to pause", async () => (await installJob())?.state === "paused");
  await shot("install-paused");
  const resumed = await invoke("game_install_resume");
  assert.ok(!resumed.error, JSON.stringify(resumed));
  const done = await until("the install to finish", async () => {
    const job = await installJob();
    return job?.state === "done" ? job : null;
  });
  assert.equal(done.downloadDone, done.downloadTotal);
  await shot("install-done");
  const gameDir = done.gameDir;
  // Every file of the list but the program the network never installs.
  for (const file of build.arquivos) {
    if (file.path === "Gravewind.exe") assert.ok(!existsSync(path.join(gameDir, file.path)));
    else assert.equal(sha256(path.join(gameDir, file.path)), file.sha256, file.path);
  }
  main.gameDir = gameDir;
});

// The release waiting at the install's end is fetched, checked and applied by itself.
async function applied(release, version) {
  let view;
  await until("the release to be applied", async () => {
    view = (await invoke("game_update_view", { gameId: "gravewind" })).ok;
    for (const f of release.files) {
      const file = path.join(main.gameDir, f.path);
      if (!existsSync(file) || sha256(file) !== f.sha256) return false;
    }
    return view?.job === null && view.lastJob === "applied" && view.version === version;
  }).catch((e) => {
    throw new Error(`${e.message}: ${JSON.stringify(view)}`);
  });
}

test("the overlay release is fetched, verified and applied; the install verifies", async () => {
  await applied(main.release, "1.1.0");
  assert.equal(statSync(path.join(main.gameDir, "qlm-start.exe")).mode & 0o111, 0o111);
  assert.deepEqual(await invoke("game_update_verify", { gameId: "gravewind" }), { ok: "verified" });
  await shot("overlay-applied");

  // With the overlay in place, the base install's verify finds every file right.
  const repair = await invoke("game_install_repair");
  assert.ok(!repair.error, JSON.stringify(repair));
  const verified = await until("the verify to finish", async () => {
    const job = await installJob();
    return job?.mode === "repair" && job.state === "done" ? job : null;
  });
  assert.equal(verified.filesBad, 0);
});

test("a graphics setting is saved to the game's files", async () => {
  // The game joins the library as the store's add does; its page holds the settings button.
  const added = await invoke("library_add", { gameId: "gravewind" });
  assert.ok(!added.error, JSON.stringify(added));
  await page().locator(".nav-item").filter({ hasText: "Library" }).first().click();
  await page().getByRole("button", { name: t("gamePage.open", { name: "Gravewind" }) }).click();
  await page().getByRole("button", { name: t("gamePage.settings.open", { name: "Gravewind" }) }).click();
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
});

test("Play starts the stand-in game through the starter; it runs and ends", async () => {
  const played = await invoke("game_play", { gameId: "gravewind" });
  assert.deepEqual(played, { ok: null });
  const running = async () => (await invoke("game_states")).ok.find((g) => g.gameId === "gravewind")?.running;
  await until("the game to run", running, 20000);
  await shot("game-running");
  await until("the game to end", async () => !(await running()), 30000);
  const sessions = await invoke("native_recent_sessions", { accountId: "acc-1" });
  assert.ok(Array.isArray(sessions.ok), JSON.stringify(sessions));
  await shot("game-ended");
});

test("buy credits with PIX, paid by the fake", async () => {
  const charge = await net.control("/pay/pix-payment", {});
  charge.expires_at = new Date(Date.now() + 30 * 60_000).toISOString();
  const answer = (method, p, body, status = 200) => net.control("/pay/answer", { method, path: p, status, body });
  await answer("POST", "/v1/me/payments", charge, 201);
  await page().reload();
  await page().locator('[data-testid="wallet-pill"][data-state="ready"]').waitFor();
  await page().getByTestId("wallet-pill").click();
  await page().getByTestId("wallet-balance").waitFor();
  await page().locator('.wallet-package[data-package="d10"]').click();
  await button("Pay with Pix").click();
  const panel = page().locator(".wallet-charge");
  await panel.getByRole("img", { name: "Pix QR code" }).waitFor();
  await shot("pix-charge");
  await answer("GET", "/v1/me/wallet", { balance_credits: 130, hold: false, ledger_seq: 8, updated_at: "2026-01-02T03:09:05Z" });
  await answer("GET", `/v1/me/payments/${PAYMENT_ID}`, { ...charge, state: "paid", paid_at: "2026-01-02T03:09:05Z" });
  await page().locator('.wallet-charge[data-state="paid"]').waitFor({ timeout: 15000 });
  await page().getByTestId("wallet-balance").getByText("130 QLM Credits").waitFor();
  await shot("pix-paid");
});

test("convert credits with the spend confirmed in the confirmation window", async () => {
  await page().evaluate(() => {
    window.__spend = window.__QLM_BRIDGE__
      .invoke("pay_convert", { gameId: "gravewind", offerId: "coins-100" })
      .then((value) => ({ ok: true, value }), (error) => ({ ok: false, error }));
  });
  const confirm = await openWindow(browser, await waitForWindow(launcher, "confirm"), { viewport: { width: 460, height: 470 } });
  await confirm.page.locator('.confirm-accept[data-ready="true"]').waitFor();
  await shot("spend-confirm", confirm.page);
  await confirm.page.locator(".confirm-accept").click();
  const answer = await page().evaluate(() => window.__spend);
  assert.equal(answer.ok, true, JSON.stringify(answer));
  await waitForWindow(launcher, "confirm", { gone: true });
  await confirm.context.close();
  await shot("converted");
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
  walk(main.gameDir);
  assert.ok(files.some((f) => f.endsWith("launcher.log")), files.join("\n"));
  const texts = files.map((f) => [f, readFileSync(f, "utf8")]).concat([["launcher output", launcher.output()]]);
  for (const [file, body] of texts) {
    for (const secret of secrets) assert.ok(!body.includes(secret), `${file} holds a secret of the run`);
    assert.doesNotMatch(body, /qlm[dmrtol]_[A-Za-z0-9_-]{43}/, file);
  }
});
