// The game modules' commands through the real launcher: a module service over HTTPS (its own
// certificate, trusted through QLM_CA_BUNDLE) serves news and maintenance; the page's calls reach
// the core's readers and caches.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import https from "node:https";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { startLauncher, launchBrowser, openWindow } from "./launcher_harness.mjs";

let launcher;
let browser;
let service;
let certDir;
const hits = [];

const news = {
  locale: "en",
  items: [
    {
      id: "n1",
      title: "Season of Ash",
      body: "## Highlights\n- New map\n- See [notes](https://news.example.net/season)",
      publishedAt: "2026-03-01T10:00:00Z",
    },
  ],
};
const maintenance = {
  state: "scheduled",
  playBlocked: false,
  serverTime: "2026-03-01T10:00:00Z",
  locale: "en",
  reason: "Server upgrade",
  startsAt: "2026-03-01T11:00:00Z",
};

before(async () => {
  certDir = mkdtempSync(path.join(tmpdir(), "qlm-modules-cert-"));
  const key = path.join(certDir, "key.pem");
  const cert = path.join(certDir, "cert.pem");
  execFileSync("openssl", ["req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
    "-keyout", key, "-out", cert, "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
    "-addext", "basicConstraints=critical,CA:TRUE"], { stdio: "ignore" });
  service = https.createServer({ key: readFileSync(key), cert: readFileSync(cert) }, (req, res) => {
    hits.push(req.url);
    const route = req.url.split("?")[0];
    const body = route === "/launcher/v1/news" ? news : route === "/launcher/v1/maintenance" ? maintenance : null;
    res.setHeader("Content-Type", "application/json");
    if (!body) {
      res.statusCode = 404;
      res.end('{"code":"NOT_FOUND"}');
      return;
    }
    res.end(JSON.stringify(body));
  });
  await new Promise((r) => service.listen(0, "127.0.0.1", r));
  launcher = await startLauncher({
    QLM_MODULE_URL: `https://127.0.0.1:${service.address().port}`,
    QLM_CA_BUNDLE: cert,
  });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await launcher?.stop();
  service?.close();
  if (certDir) rmSync(certDir, { recursive: true, force: true });
});

test("the game page's module calls reach the core", async () => {
  const { page, context } = await openWindow(browser, launcher, "main");
  const invoke = (name, args) =>
    page.evaluate(([n, a]) => window.__QLM_BRIDGE__.invoke(n, a).then((v) => ({ ok: v }), (e) => ({ err: e })), [name, args]);

  const read = await invoke("game_module_read", { gameId: "gravewind", module: "news" });
  assert.equal(read.ok.status, "ok");
  assert.equal(read.ok.content.items[0].title, "Season of Ash");
  assert.deepEqual(read.ok.content.items[0].body[0], { kind: "heading", level: 2, children: [{ kind: "text", text: "Highlights" }] });
  // Served from memory the second time.
  await invoke("game_module_read", { gameId: "gravewind", module: "news" });
  assert.equal(hits.filter((h) => h.startsWith("/launcher/v1/news")).length, 1);

  const notServed = await invoke("game_module_read", { gameId: "gravewind", module: "patchNotes" });
  assert.deepEqual(notServed.ok, { status: "notServed", stale: false, content: null });
  const other = await invoke("game_module_read", { gameId: "othergame", module: "news" });
  assert.deepEqual(other.ok, { status: "notConfigured", stale: false, content: null });

  const status = await invoke("game_module_maintenance", { gameId: "gravewind" });
  assert.equal(status.ok.status, "ok");
  assert.equal(status.ok.maintenance.state, "scheduled");
  assert.equal(status.ok.maintenance.reason, "Server upgrade");

  const refused = await invoke("game_module_open_link", { gameId: "gravewind", url: "https://elsewhere.example.net/" });
  assert.equal(refused.err, "CORE_MODULE_LINK_REFUSED");
  assert.deepEqual(await invoke("native_module_session_retry", {}), { ok: null });
  await context.close();
});

test("social, in-game names and the library answer for a signed-out player", async () => {
  const { page, context } = await openWindow(browser, launcher, "main");
  const invoke = (name, args) =>
    page.evaluate(([n, a]) => window.__QLM_BRIDGE__.invoke(n, a).then((v) => ({ ok: v }), (e) => ({ err: e })), [name, args]);
  const unavailable = { err: { code: "MODULE_SESSION_UNAVAILABLE", status: 0 } };
  assert.deepEqual(await invoke("native_social_friends", { forced: false }), unavailable);
  assert.deepEqual(await invoke("native_social_block", { playerId: "p1" }), unavailable);
  assert.deepEqual(await invoke("native_social_hidden", {}), { ok: [] });
  assert.deepEqual(await invoke("native_gamename_state", { gameId: "gravewind" }), unavailable);
  assert.deepEqual(await invoke("library_list", {}), { err: { code: "CLIENT_NO_SESSION" } });
  await context.close();
});
