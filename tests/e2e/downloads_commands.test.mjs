// The real launcher answers the downloads commands through its headless host: the queue is a
// managed state of setup, its history is read from and written to the application-data folder.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";
import { mkdtempSync, mkdirSync, writeFileSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { startLauncher } from "./launcher_harness.mjs";

let launcher;
let roaming;

before(async () => {
  const seed = mkdtempSync(path.join(tmpdir(), "qlm-e2e-downloads-"));
  roaming = path.join(seed, "roaming");
  const folder = path.join(roaming, "com.quillmor.launcher", "downloads");
  mkdirSync(folder, { recursive: true });
  writeFileSync(path.join(folder, "history.json"), JSON.stringify({
    version: 1, next: 3, entries: [
      { id: 2, gameId: "gravewind", kind: "update", bytes: 1234, completedAt: 1700000000, version: "1.2.0",
        sequence: 7, channel: "stable", files: ["Morrow/Binaries/Win64/Ashveil.dll"], filesChanged: 1 },
      { id: 1, gameId: "gravewind", bytes: 99, completedAt: 1690000000 },
    ],
  }));
  launcher = await startLauncher({ APPDATA: roaming });
  launcher.seed = seed;
});

after(async () => {
  await launcher?.stop();
  if (launcher?.seed) rmSync(launcher.seed, { recursive: true, force: true });
});

function call(command, args = {}) {
  const { url, token } = launcher.info.windows.main;
  const port = Number(new URL(url).port);
  const body = JSON.stringify(args);
  return new Promise((resolve, reject) => {
    const req = http.request({ host: "127.0.0.1", port, method: "POST", path: "/__qlm/ipc/" + command,
      headers: { "X-QLM-Token": token, "Content-Type": "application/json" } }, (res) => {
      let data = "";
      res.on("data", (d) => (data += d));
      res.on("end", () => resolve({ status: res.statusCode, value: JSON.parse(data) }));
    });
    req.on("error", reject);
    req.end(body);
  });
}

test("the downloads view carries the stored history and no items yet", async () => {
  const { status, value } = await call("downloads_view");
  assert.equal(status, 200);
  assert.deepEqual(Object.keys(value), ["active", "queue", "completed", "graph", "autoUpdate"]);
  assert.equal(value.active, null);
  assert.deepEqual(value.queue, []);
  assert.deepEqual(value.completed.map((c) => [c.id, c.kind]), [[2, "update"], [1, "update"]]);
  assert.deepEqual(value.completed[0].files, ["Morrow/Binaries/Win64/Ashveil.dll"]);
  assert.equal(value.autoUpdate, true);
});

test("item commands answer the queue's codes and the command layer checks arguments", async () => {
  assert.deepEqual(await call("downloads_pause", { itemId: "gravewind.install" }),
    { status: 400, value: "CORE_DOWNLOAD_UNKNOWN_ITEM" });
  const refused = await call("downloads_move", { itemId: "gravewind.install", index: -1 });
  assert.equal(refused.status, 400);
  assert.match(refused.value, /^invalid args `index`/);
});

test("clearing the history writes it back as version 2 and keeps the numbering", async () => {
  const { status, value } = await call("downloads_clear_completed");
  assert.equal(status, 200);
  assert.deepEqual(value.completed, []);
  const stored = JSON.parse(readFileSync(path.join(roaming, "com.quillmor.launcher", "downloads", "history.json"), "utf8"));
  assert.deepEqual(stored, { version: 2, next: 3, seeded: false, entries: [] });
});
