// The server list through the real launcher: the page's own bridge calls the server commands,
// a local server's status comes from the fake game backend, the list lives in servers.json
// across restarts (each start selects the official server again), and the recent sessions follow
// the selected server (a local server's or a realm's own, else the official server's).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { startLauncher, launchBrowser, openWindow } from "./launcher_harness.mjs";
import { startFakeNetwork } from "./fake_network.mjs";

let network;
let browser;
let folders;

before(async () => {
  network = await startFakeNetwork();
  browser = await launchBrowser();
  folders = mkdtempSync(path.join(tmpdir(), "qlm-e2e-servers-"));
});

after(async () => {
  await browser?.close();
  await network?.stop();
  rmSync(folders, { recursive: true, force: true });
});

// One launcher over the same data folders each time.
async function withLauncher(body) {
  const launcher = await startLauncher({
    ...network.env,
    APPDATA: path.join(folders, "roaming"),
    LOCALAPPDATA: path.join(folders, "local"),
    XDG_RUNTIME_DIR: path.join(folders, "run"),
  });
  const { page, context } = await openWindow(browser, launcher, "main");
  const invoke = (name, args) =>
    page.evaluate(([n, a]) => window.__QLM_BRIDGE__.invoke(n, a).then((v) => ({ ok: v }), (e) => ({ error: e })), [name, args]);
  try {
    await body(invoke);
  } finally {
    await context.close();
    await launcher.stop();
  }
}

const serversFile = () => path.join(folders, "roaming", "com.quillmor.launcher", "servers.json");

test("a local server is added, warned about, asked for its status and kept across restarts", async () => {
  const backend = network.ready.services.gameBackend;
  let id;
  await withLauncher(async (invoke) => {
    const start = await invoke("list_servers");
    assert.deepEqual(start.ok.map((r) => [r.id, r.selected]), [["official", true]]);
    const added = await invoke("add_server", { server: { kind: "local", name: "Fake LAN", backendUrl: backend + "/" } });
    assert.equal(added.ok.length, 2);
    id = added.ok[1].id;
    assert.equal(added.ok[1].backendUrl, backend);
    assert.deepEqual(Object.keys(added.ok[1]).slice(0, 4), ["id", "kind", "name", "backendUrl"]);
    await invoke("select_server", { serverId: id });
    assert.deepEqual(await invoke("native_get_server_status", { serverId: id }), { error: "CORE_SERVERS_WARNING_FIRST" });
    const warned = await invoke("acknowledge_local_server", { serverId: id, remember: false });
    assert.equal(warned.ok[1].acknowledged, true);
    const status = await invoke("native_get_server_status", { serverId: id });
    assert.deepEqual(status, { ok: { online: true, supportedBuildChangelist: 647472 } });
    assert.deepEqual(await invoke("native_get_policy", { serverId: null }), { error: "GRAVEWIND_LAUNCH_UNAVAILABLE" });
    assert.deepEqual(await invoke("native_official_play"), { error: "CORE_AUTH_CANT_REACH_SERVICE" });
    assert.deepEqual(await invoke("realm_lookup", { serverId: id }), { error: "CORE_SERVERS_HOST_TO_CONFIRM" });
  });
  const requests = await network.control("/requests", { service: "gameBackend", method: "GET", path: "/launcher/v1/status" });
  assert.equal(requests.length, 1);
  assert.equal(JSON.parse(readFileSync(serversFile(), "utf8")).selectedId, id);

  await withLauncher(async (invoke) => {
    // The start-up pass selected the official server again; the entry stayed, its warning
    // (accepted without "don't show again") shows again.
    assert.equal(JSON.parse(readFileSync(serversFile(), "utf8")).selectedId, "official");
    const rows = (await invoke("list_servers")).ok;
    assert.deepEqual(rows.map((r) => [r.id, r.selected, r.acknowledged]), [["official", true, true], [id, false, false]]);

    const sessions = path.join(folders, "local", "QUILLMOR", "Logs", "Sessions");
    const session = (folder, scope, startedAt) => {
      mkdirSync(path.join(sessions, folder), { recursive: true });
      const record = { launchSessionId: folder, startedAt, accountId: "acc-1", channel: "stable" };
      if (scope) record.authScope = scope;
      writeFileSync(path.join(sessions, folder, "metadata.json"), JSON.stringify(record));
    };
    session("official-1", null, "2026-01-01T10:00:00.000Z");
    session("lan-1", id, "2026-01-02T10:00:00.000Z");
    session("lan-2", id, "2026-01-03T10:00:00.000Z");
    const official = await invoke("native_recent_sessions", { accountId: "acc-1", limit: null });
    assert.deepEqual(official.ok.map((s) => s.id), ["official-1"]);
    await invoke("select_server", { serverId: id });
    const local = await invoke("native_recent_sessions", { accountId: "acc-1", limit: 5 });
    assert.deepEqual(local.ok.map((s) => s.id), ["lan-2", "lan-1"]);
    assert.deepEqual(Object.keys(local.ok[0]), ["id", "startedAt", "exitedAt", "exitCode", "channel"]);

    // A realm's sessions are its own, never the official server's.
    const withRealm = await invoke("add_server", { server: { kind: "ashveil_realm", name: null, backendUrl: null, realmName: "ember-hold" } });
    const realm = withRealm.ok.find((r) => r.kind === "ashveil_realm").id;
    session("realm-1", realm, "2026-01-04T10:00:00.000Z");
    await invoke("select_server", { serverId: realm });
    const realmSessions = await invoke("native_recent_sessions", { accountId: "acc-1", limit: 5 });
    assert.deepEqual(realmSessions.ok.map((s) => s.id), ["realm-1"]);
    await invoke("remove_server", { serverId: realm });
    await invoke("select_server", { serverId: id });

    const removed = await invoke("remove_server", { serverId: id });
    assert.deepEqual(removed.ok.map((r) => [r.id, r.selected]), [["official", true]]);
  });
});
