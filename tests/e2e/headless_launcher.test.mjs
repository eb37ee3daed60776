import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";
import { startLauncher, launchBrowser, openWindow } from "./launcher_harness.mjs";

let launcher;
let browser;

before(async () => {
  launcher = await startLauncher();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await launcher?.stop();
});

function request(port, { method = "GET", path = "/", headers = {}, body } = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: "127.0.0.1", port, method, path, headers }, (res) => {
      let data = "";
      res.on("data", (d) => (data += d));
      res.on("end", () => resolve({ status: res.statusCode, headers: res.headers, body: data }));
    });
    req.on("error", reject);
    if (body !== undefined) req.write(body);
    req.end();
  });
}

test("the page renders and reaches the core only through the bridge", async () => {
  const { page, context } = await openWindow(browser, launcher, "main");
  await page.waitForFunction(() => document.querySelector("#root")?.childElementCount > 0);
  const bridge = await page.evaluate(() => ({
    label: window.__QLM_BRIDGE__?.label,
    frozen: Object.isFrozen(window.__QLM_BRIDGE__),
  }));
  assert.deepEqual(bridge, { label: "main", frozen: true });
  const version = await page.evaluate(() => window.__QLM_BRIDGE__.invoke("plugin:app|version"));
  assert.equal(version, "0.0.68");
  const refused = await page.evaluate(() =>
    window.__QLM_BRIDGE__.invoke("game_install_snapshot").then(() => "answered", (e) => e));
  assert.equal(refused, "Command game_install_snapshot not allowed by ACL");
  await context.close();
});

test("the page policy blocks a fetch to any other origin", async () => {
  let reached = 0;
  const other = http.createServer((req, res) => {
    reached++;
    res.setHeader("Access-Control-Allow-Origin", "*");
    res.end("hello");
  });
  await new Promise((r) => other.listen(0, "127.0.0.1", r));
  const port = other.address().port;
  const { page, context } = await openWindow(browser, launcher, "main");
  const violations = [];
  page.on("console", (m) => violations.push(m.text()));
  const outcome = await page.evaluate(
    (url) => fetch(url).then(() => "fetched", () => "blocked"),
    `http://127.0.0.1:${port}/`,
  );
  assert.equal(outcome, "blocked");
  const image = await page.evaluate((url) => new Promise((resolve) => {
    const img = new Image();
    img.onload = () => resolve("loaded");
    img.onerror = () => resolve("blocked");
    img.src = url;
  }), `http://127.0.0.1:${port}/x.png`);
  assert.equal(image, "blocked");
  assert.equal(reached, 0);
  await context.close();
  other.close();
});

test("requests without the token or with a foreign Host are refused", async () => {
  const { url, token } = launcher.info.windows.main;
  const port = Number(new URL(url).port);
  const noToken = await request(port, { method: "POST", path: "/__qlm/ipc/plugin%3Aapp%7Cversion", body: "{}" });
  assert.equal(noToken.status, 403);
  assert.equal(noToken.body, "");
  const foreignHost = await request(port, {
    method: "POST",
    path: "/__qlm/ipc/plugin%3Aapp%7Cversion",
    headers: { "X-QLM-Token": token, Host: "attacker.example" },
    body: "{}",
  });
  assert.equal(foreignHost.status, 403);
  const good = await request(port, {
    method: "POST",
    path: "/__qlm/ipc/plugin%3Aapp%7Cversion",
    headers: { "X-QLM-Token": token, "Content-Type": "application/json" },
    body: "{}",
  });
  assert.equal(good.status, 200);
  assert.equal(JSON.parse(good.body), "0.0.68");
  assert.equal(good.headers["access-control-allow-origin"], undefined);
});
