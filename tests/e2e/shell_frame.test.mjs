// The interface shell in Chromium against the real launcher headless. Commands the core does not
// have yet (the account and notice commands) are answered at the page's HTTP boundary where a test
// needs a particular answer; everything else reaches the real core.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import http from "node:http";
import { statSync } from "node:fs";
import path from "node:path";
import { startLauncher, launchBrowser, openWindow, openAddress, artefactPath } from "./launcher_harness.mjs";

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

const ipc = (name) => `**/__qlm/ipc/${encodeURIComponent(name)}`;
const json = (value) => ({ status: 200, contentType: "application/json", body: JSON.stringify(value) });

function windowModel() {
  const { url, token } = launcher.readReady().windows.main;
  const port = Number(new URL(url).port);
  return new Promise((resolve, reject) => {
    const req = http.request(
      { host: "127.0.0.1", port, path: "/__qlm/window", headers: { "X-QLM-Token": token, Host: `127.0.0.1:${port}` } },
      (res) => {
        let data = "";
        res.on("data", (d) => (data += d));
        res.on("end", () => resolve({ status: res.statusCode, body: data }));
      },
    );
    req.on("error", reject);
    req.end();
  });
}

async function openSignedIn() {
  const { page, context } = await openWindow(browser, launcher, "main");
  await page.route(ipc("qlmid_restore"), (route) =>
    route.fulfill(json({ account: { accountId: "acc-1", displayName: "wren" }, restrictions: [] })),
  );
  // The core holds no session of that account: a library read would end the page's sign-in.
  await page.route(ipc("library_list"), (route) => route.fulfill(json([])));
  await page.reload();
  await page.locator(".shell").waitFor();
  return { page, context };
}

test("without a saved session the sign-in screen stands under the title bar and can be captured", async () => {
  const { page, context } = await openWindow(browser, launcher, "main");
  await page.getByRole("heading", { name: "Sign in to QUILLMOR" }).waitFor();
  assert.equal(await page.title(), "QUILLMOR");
  for (const name of ["Minimize", "Maximize", "Close"]) assert.equal(await page.getByRole("button", { name }).count(), 1, name);
  assert.equal(await page.locator(".titlebar-drag[data-qlm-drag-region=true]").count(), 1);
  await page.evaluate(() => document.fonts.ready);
  const shot = path.join(launcher.dir, "signed-out.png");
  await page.screenshot({ path: shot });
  assert.ok(statSync(shot).size > 10000);
  await context.close();
});

test("the launcher opens in each of its eight languages", async () => {
  const { url, token } = launcher.info.windows.main;
  const expected = {
    "en-US": ["en", "Sign in to QUILLMOR"],
    "pt-BR": ["pt-BR", "Entrar na QUILLMOR"],
    "es-ES": ["es", "Inicia sesión en QUILLMOR"],
    "fr-FR": ["fr", "Connexion à QUILLMOR"],
    "de-DE": ["de", "Bei QUILLMOR anmelden"],
    "it-IT": ["it", "Accedi a QUILLMOR"],
    "pl-PL": ["pl", "Zaloguj się do QUILLMOR"],
    "ru-RU": ["ru", "Вход в QUILLMOR"],
  };
  for (const [locale, [lang, heading]] of Object.entries(expected)) {
    const context = await browser.newContext({ locale });
    const page = await context.newPage();
    await page.goto(await openAddress(launcher));
    await page.getByRole("heading", { name: heading }).waitFor();
    assert.equal(await page.evaluate(() => document.documentElement.lang), lang, locale);
    await context.close();
  }
});

test("the title bar's buttons reach the window commands and the page keeps standing", async () => {
  const { page, context } = await openWindow(browser, launcher, "main");
  await page.getByRole("heading", { name: "Sign in to QUILLMOR" }).waitFor();
  const before = await windowModel();
  assert.equal(before.status, 200);
  const asked = page.waitForRequest((r) => r.url().endsWith("/__qlm/ipc/window_toggle_maximize"));
  const answer = page.waitForResponse((r) => r.url().endsWith("/__qlm/ipc/window_toggle_maximize"));
  await page.getByRole("button", { name: "Maximize" }).click();
  await asked;
  const reply = await answer;
  if (reply.status() === 200) {
    // The window commands are in this core: the model follows, and so does the button.
    const after = JSON.parse((await windowModel()).body);
    assert.equal(after.maximized, !JSON.parse(before.body).maximized);
  }
  await page.getByRole("heading", { name: "Sign in to QUILLMOR" }).waitFor();
  await context.close();
});

test("presses on drag regions move or toggle the window; presses on controls do not", async () => {
  const { page, context } = await openSignedIn();
  const sent = [];
  page.on("request", (r) => {
    const m = r.url().match(/\/__qlm\/ipc\/(window_start_dragging|window_toggle_maximize)$/);
    if (m) sent.push(m[1]);
  });
  const bar = page.locator(".topbar");
  const box = await bar.boundingBox();
  // The bare background of the top bar, left of its title.
  const until = async (n) => {
    for (let i = 0; i < 100 && sent.length < n; i++) await page.waitForTimeout(50);
  };
  await page.mouse.click(box.x + box.width / 2, box.y + 4);
  await until(1);
  await page.mouse.dblclick(box.x + box.width / 2, box.y + 4);
  await until(3);
  // A double click is a press that starts a move, then one that toggles.
  assert.deepEqual(sent, ["window_start_dragging", "window_start_dragging", "window_toggle_maximize"]);
  const before = sent.length;
  await page.getByRole("button", { name: "Settings" }).click();
  // The title is inside the top bar, not the marked element itself.
  await page.locator(".topbar-title").click();
  await page.getByRole("button", { name: /^Notifications: / }).click();
  await page.getByTestId("profile-button").click();
  await page.locator('[data-page="account"]').waitFor();
  await page.waitForTimeout(200);
  assert.equal(sent.length, before, sent.join(","));
  await context.close();
});

test("the signed-in frame opens on the store and navigates between pages", async () => {
  const { page, context } = await openSignedIn();
  const nav = page.getByRole("navigation", { name: "Launcher navigation" });
  assert.equal(await nav.getByRole("button", { name: "Store" }).getAttribute("aria-current"), "page");
  assert.deepEqual(await nav.getByRole("button").allInnerTexts(), ["Store", "Library", "Downloads", "Friends", "Achievements"]);
  await page.getByRole("button", { name: "Settings" }).click();
  await page.getByRole("navigation", { name: "Settings sections" }).waitFor();
  assert.equal(await page.locator(".topbar-title").innerText(), "Settings");
  await nav.getByRole("button", { name: "Library" }).click();
  await page.locator('[data-page="library"]').waitFor();
  assert.equal(await page.getByRole("navigation", { name: "Settings sections" }).count(), 0);
  await page.getByTestId("profile-button").click();
  await page.locator('[data-page="account"]').waitFor();
  assert.equal(await page.getByTestId("profile-button").getAttribute("aria-current"), "page");
  // Inside the shell the strip takes the top bar's height and lets presses through to it (in the
  // page's own pixels: the host zooms the page by the interface size).
  const strip = await page.evaluate(() => {
    const drag = document.querySelector(".titlebar-drag");
    const zoom = Number(document.documentElement.style.zoom) || 1;
    return { height: Math.round(document.querySelector(".titlebar").getBoundingClientRect().height / zoom), events: getComputedStyle(drag).pointerEvents };
  });
  assert.deepEqual(strip, { height: 56, events: "none" });
  await context.close();
});

test("a narrow window compacts the sidebar", async () => {
  const { page, context } = await openSignedIn();
  await page.setViewportSize({ width: 1100, height: 700 });
  assert.equal(await page.locator(".shell").getAttribute("data-compact"), "false");
  await page.setViewportSize({ width: 1099, height: 700 });
  await page.locator('.shell[data-compact="true"]').waitFor();
  assert.equal(await page.locator(".nav-item[data-tip=Library]").count(), 1);
  await context.close();
});

test("Settings at every interface size in a 1280-px window: the version card covers no control", async () => {
  const { page, context } = await openSignedIn();
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.locator(".nav-item", { hasText: "Settings" }).click();
  await page.locator(".settings-layout").waitFor();
  const sizes = page.getByRole("group", { name: "Interface size" });
  const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  for (const size of ["Small", "Medium", "Large"]) {
    await sizes.getByRole("button", { name: size }).click();
    await page.waitForTimeout(600);
    const rects = await page.evaluate(() => {
      const box = (s) => {
        const r = document.querySelector(s).getBoundingClientRect();
        return { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
      };
      return { card: box(".version-card"), body: box(".settings-body"), language: box(".language-dropdown"), sizes: box(".settings-body .segmented") };
    });
    for (const control of ["language", "sizes"]) {
      assert.ok(!overlap(rects.card, rects[control]), `${size}: the version card covers the ${control} control ${JSON.stringify(rects)}`);
      assert.ok(rects[control].right <= rects.body.right + 1, `${size}: the ${control} control runs out of its card ${JSON.stringify(rects)}`);
    }
    await page.screenshot({ path: artefactPath(`settings-1280-${size.toLowerCase()}.png`) });
  }
  // The window's default size: the section list keeps its column beside the section.
  await page.setViewportSize({ width: 1120, height: 700 });
  for (const size of ["Small", "Medium", "Large"]) {
    await sizes.getByRole("button", { name: size }).click();
    await page.waitForTimeout(600);
    const rects = await page.evaluate(() => {
      const box = (s) => {
        const r = document.querySelector(s).getBoundingClientRect();
        return { left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width };
      };
      return { nav: box(".settings-nav"), card: box(".version-card"), body: box(".settings-body"), language: box(".language-dropdown"), sizes: box(".settings-body .segmented") };
    });
    assert.ok(rects.nav.right <= rects.body.left, `${size} at 1120 px: the section list takes a row of its own ${JSON.stringify(rects)}`);
    for (const control of ["language", "sizes"]) {
      assert.ok(!overlap(rects.card, rects[control]), `${size} at 1120 px: the version card covers the ${control} control ${JSON.stringify(rects)}`);
      assert.ok(rects[control].right <= rects.body.right + 1, `${size} at 1120 px: the ${control} control runs out of its card ${JSON.stringify(rects)}`);
    }
    await page.screenshot({ path: artefactPath(`settings-1120-${size.toLowerCase()}.png`) });
  }
  await sizes.getByRole("button", { name: "Small" }).click();
  await context.close();
});

test("Settings at the default window with a long logs path: no card runs past the edge, no gap above the version card, one version", async () => {
  const { page, context } = await openSignedIn();
  const longRoot = "/home/player/" + "a-rather-long-folder-name/".repeat(12) + "com.quillmor.launcher/logs/Sessions";
  await page.route(ipc("native_get_log_paths"), (route) => route.fulfill(json({ sessionsRoot: longRoot, latestSessionDir: null })));
  await page.setViewportSize({ width: 1120, height: 700 });
  await page.locator(".nav-item", { hasText: "Settings" }).click();
  await page.locator(".settings-layout").waitFor();
  const sizes = page.getByRole("group", { name: "Interface size" });
  const section = (name) => page.locator(".settings-nav-item", { hasText: name }).click();
  const rects = () => page.evaluate(() => {
    const box = (e) => {
      const r = e.getBoundingClientRect();
      return { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
    };
    return {
      width: document.documentElement.clientWidth,
      layout: box(document.querySelector(".settings-layout")),
      body: box(document.querySelector(".settings-body")),
      card: box(document.querySelector(".version-card")),
      cards: [...document.querySelectorAll(".settings-body > *")].map(box),
    };
  });
  for (const size of ["Small", "Medium", "Large"]) {
    await section("General");
    await sizes.getByRole("button", { name: size }).click();
    await page.waitForTimeout(600);
    const path = page.locator(".settings-path");
    await path.waitFor();
    assert.equal(await path.getAttribute("title"), longRoot);
    // The path is cut with its ellipsis, on one line; every card stays inside the page.
    const cut = await path.evaluate((e) => ({ cut: e.scrollWidth > e.clientWidth, wrap: getComputedStyle(e).whiteSpace, ellipsis: getComputedStyle(e).textOverflow }));
    assert.deepEqual(cut, { cut: true, wrap: "nowrap", ellipsis: "ellipsis" }, size);
    const general = await rects();
    for (const c of general.cards) {
      assert.ok(c.right <= general.body.right + 1, `${size}: a card runs past its column ${JSON.stringify(general)}`);
      assert.ok(c.right <= general.width, `${size}: a card runs past the window's edge ${JSON.stringify(general)}`);
    }
    assert.ok(general.card.right <= general.width, `${size}: the version card runs past the edge ${JSON.stringify(general)}`);
    await page.screenshot({ path: artefactPath(`settings-1120-long-path-${size.toLowerCase()}.png`) });
    // A short section: the version card stands right under it, one grid gap below.
    for (const name of ["Account", "Notifications", "Privacy"]) {
      await section(name);
      await page.waitForTimeout(300);
      const short = await rects();
      const gap = short.card.top - short.body.bottom;
      assert.ok(gap >= 0 && gap <= 17, `${size} ${name}: ${Math.round(gap)} px above the version card ${JSON.stringify(short)}`);
      if (name === "Notifications") await page.screenshot({ path: artefactPath(`settings-1120-notifications-${size.toLowerCase()}.png`) });
    }
    // About names the launcher's version once: in the version card beside it.
    await section("About");
    await page.locator(".about-panel").waitFor();
    await page.locator(".version-card .version-line", { hasText: /^Version / }).waitFor();
    const versions = await page.evaluate(() => [...document.querySelectorAll(".settings-layout *")]
      .filter((e) => e.children.length === 0 && /^Version \d/.test(e.textContent)).length);
    assert.equal(versions, 1, `${size}: the version is shown ${versions} times in About`);
    await page.screenshot({ path: artefactPath(`settings-1120-about-${size.toLowerCase()}.png`) });
  }
  await section("General");
  await sizes.getByRole("button", { name: "Small" }).click();
  await context.close();
});

test("a failing region reports itself, shows the error card and recovers on retry", async () => {
  const { page, context } = await openWindow(browser, launcher, "main");
  // The fault is the page's own: the notice text breaks while the sign-in card draws it.
  await page.addInitScript(() => {
    const includes = String.prototype.includes;
    window.__qlmBreak = true;
    String.prototype.includes = function (...args) {
      if (window.__qlmBreak && String(this) === "BREAK {time}") throw new Error("broken notice");
      return includes.apply(this, args);
    };
  });
  await page.route(ipc("native_launcher_notices"), (route) =>
    route.fulfill(json({ announcements: [{ id: "m", tone: "info", text: "BREAK {time}" }, { id: "n", tone: "info", text: "Maintenance starts at {time}." }], tags: [] })),
  );
  const reports = [];
  page.on("request", (r) => {
    if (r.url().endsWith("/__qlm/ipc/ui_report_error")) reports.push(JSON.parse(r.postData()));
  });
  await page.reload();
  await page.getByRole("heading", { name: "Something went wrong on this screen" }).waitFor();
  // The whole-window screen keeps the title bar, so the window can still be closed.
  assert.equal(await page.locator(".screen-error.is-window").count(), 1);
  assert.equal(await page.getByRole("button", { name: "Close" }).count(), 1);
  assert.ok(reports.length >= 1);
  assert.deepEqual(reports[0], { screen: "app", kind: "Error" });
  await page.evaluate(() => (window.__qlmBreak = false));
  await page.getByRole("button", { name: "Try again" }).click();
  await page.getByText("Maintenance starts.").waitFor();
  await page.getByRole("heading", { name: "Sign in to QUILLMOR" }).waitFor();
  await context.close();
});

test("a notice with malformed fields is dropped; the sign-in screen keeps standing", async () => {
  const { page, context } = await openWindow(browser, launcher, "main");
  await page.route(ipc("native_launcher_notices"), (route) =>
    route.fulfill(json({ announcements: [{ id: "m", tone: "info", text: { not: "text" } }, { id: "n", tone: "warning", text: "Planned maintenance" }], tags: [{ id: 7, tone: "info", text: "x" }] })),
  );
  await page.reload();
  await page.getByText("Planned maintenance").waitFor();
  await page.getByRole("heading", { name: "Sign in to QUILLMOR" }).waitFor();
  assert.equal(await page.locator(".notice-banner").count(), 1);
  assert.equal(await page.locator(".screen-error").count(), 0);
  await context.close();
});

test("toasts and the dialog scrim keep the title bar's height free on every screen", async () => {
  const measure = (page) =>
    page.evaluate(() => {
      const toast = document.createElement("div");
      toast.className = "glass glass-strong toast";
      const scrim = document.createElement("div");
      scrim.className = "modal-scrim";
      (document.querySelector(".shell") ?? document.body).append(toast);
      document.body.append(scrim);
      const out = { toast: getComputedStyle(toast).top, scrim: getComputedStyle(scrim).paddingTop };
      toast.remove();
      scrim.remove();
      return out;
    });
  const signedOut = await openWindow(browser, launcher, "main");
  await signedOut.page.getByRole("heading", { name: "Sign in to QUILLMOR" }).waitFor();
  assert.deepEqual(await measure(signedOut.page), { toast: "48px", scrim: "50px" });
  await signedOut.context.close();
  const { page, context } = await openSignedIn();
  assert.deepEqual(await measure(page), { toast: "48px", scrim: "50px" });
  await context.close();
});
