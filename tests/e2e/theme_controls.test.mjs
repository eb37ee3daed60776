import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { statSync } from "node:fs";
import path from "node:path";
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

test("the theme and its bundled fonts load under the page policy", async () => {
  const { page, context } = await openWindow(browser, launcher, "main");
  const blocked = [];
  page.on("console", (m) => {
    if (/Content Security Policy|Refused to/i.test(m.text())) blocked.push(m.text());
  });
  await page.waitForFunction(() => document.querySelector("#root")?.childElementCount > 0);
  await page.evaluate(() => document.fonts.ready);
  const theme = await page.evaluate(async () => {
    const root = getComputedStyle(document.documentElement);
    await Promise.all([document.fonts.load('16px "Inter Variable"'), document.fonts.load('16px "Cinzel Variable"')]);
    return {
      bg: root.getPropertyValue("--qlm-color-bg").trim(),
      bodyBg: getComputedStyle(document.body).backgroundColor,
      inter: document.fonts.check('16px "Inter Variable"'),
      cinzel: document.fonts.check('16px "Cinzel Variable"'),
      loaded: [...document.fonts].filter((f) => f.status === "loaded").map((f) => f.family),
    };
  });
  assert.equal(theme.bg, "#030c15");
  assert.equal(theme.bodyBg, "rgb(3, 12, 21)");
  assert.ok(theme.inter && theme.cinzel, JSON.stringify(theme));
  assert.ok(theme.loaded.some((f) => f.includes("Inter")), JSON.stringify(theme.loaded));
  assert.deepEqual(blocked, []);
  await context.close();
});

test("the shared controls page renders and can be captured", async () => {
  const { page, context } = await openWindow(browser, launcher, "main");
  await page.goto(launcher.info.windows.main.url + "/index.html?qlm-controls");
  await page.waitForFunction(() => document.querySelectorAll("button").length > 3);
  await page.evaluate(() => document.fonts.ready);
  const shot = path.join(launcher.dir, "controls.png");
  await page.screenshot({ path: shot, fullPage: true });
  assert.ok(statSync(shot).size > 10000);
  // Keyboard reaches the controls: Tab moves focus onto a button.
  await page.keyboard.press("Tab");
  const focused = await page.evaluate(() => document.activeElement?.tagName);
  assert.ok(["BUTTON", "INPUT", "A"].includes(focused), focused);
  await context.close();
});
