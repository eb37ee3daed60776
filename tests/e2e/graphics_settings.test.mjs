// The game's graphics settings card in Chromium against the real core, with the game's settings
// folder in a temporary local data folder and a display of the test's choosing. Only the account
// restore, the library list and the install status are answered at the page's boundary (to reach
// the signed-in shell and the game's settings); every graphics command reaches the real core and
// its files.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync, existsSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { startLauncher, launchBrowser, openWindow, openAddress } from "./launcher_harness.mjs";

let launcher;
let browser;
const artefacts = process.env.QLM_E2E_ARTEFACTS ?? mkdtempSync(path.join(tmpdir(), "qlm-e2e-shots-"));
const factsDir = mkdtempSync(path.join(tmpdir(), "qlm-e2e-display-"));
const facts = path.join(factsDir, "display.json");

before(async () => {
  mkdirSync(artefacts, { recursive: true });
  writeFileSync(
    facts,
    JSON.stringify({
      modes: [[3840, 2160], [2560, 1440], [1920, 1080], [1920, 1080], [1280, 720], [640, 480]],
      current: [2560, 1440],
      devices: [{ name: "Intel UHD Graphics 770", primary: true }],
      adapters: ["Intel UHD Graphics 770", "NVIDIA GeForce RTX 4070"],
    }),
  );
  launcher = await startLauncher({ QLM_DISPLAY_FACTS: facts });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await launcher?.stop();
});

const settingsFolder = () => path.join(launcher.dir, "local", "Morrow", "Saved", "Config", "WindowsClient");
const appData = () => path.join(launcher.dir, "roaming", "com.quillmor.launcher");
const gameUserSettings = () => path.join(settingsFolder(), "GameUserSettings.ini");
const ipc = (name) => `**/__qlm/ipc/${encodeURIComponent(name)}`;
const json = (value) => ({ status: 200, contentType: "application/json", body: JSON.stringify(value) });

// Opens the game's settings dialog from the game page of the signed-in shell; a tall window draws the whole dialog
// for its picture. `routes` may answer more commands at the page's boundary.
async function openGameSettings({ locale = "en-US", viewport = { width: 1120, height: 1900 }, routes, ready = true } = {}) {
  const { url, token } = launcher.info.windows.main;
  const context = await browser.newContext({ locale, viewport });
  const page = await context.newPage();
  await page.route(ipc("qlmid_restore"), (route) =>
    route.fulfill(json({ account: { accountId: "acc-1", displayName: "wren" }, restrictions: [] })),
  );
  // The library holds the game and its folder counts as located, so its page and settings open.
  await page.route(ipc("library_list"), (route) =>
    route.fulfill(json([{ gameId: "gravewind", addedAt: "2026-03-01T10:00:00Z", status: "unlinked" }])),
  );
  await page.route(ipc("get_install_status"), (route) => route.fulfill(json({ located: true, serverKind: "official" })));
  if (routes) await routes(page);
  await page.goto(await openAddress(launcher));
  await page.locator(".shell").waitFor();
  await page.locator(".nav-item").filter({ hasText: locale.startsWith("de") ? "Bibliothek" : "Library" }).first().click();
  await page.locator(".game-card-open").first().click();
  await page.locator(".game-settings-gear").click();
  await page.getByRole("dialog").waitFor();
  if (ready) await page.locator(".graphics-card .graphics-group").first().waitFor();
  await page.evaluate(() => document.fonts.ready);
  return { page, context };
}

async function shot(page, name) {
  const file = path.join(artefacts, name);
  await page.getByRole("dialog").screenshot({ path: file });
  assert.ok(statSync(file).size > 10000, name);
}

test("the card shows what the settings files and the display hold", async () => {
  mkdirSync(settingsFolder(), { recursive: true });
  writeFileSync(
    gameUserSettings(),
    "[/Script/Morrow.MorrowGameUserSettings]\r\nLastConfirmedFullscreenMode=2\r\nResolutionSizeX=1920\r\n" +
      "ResolutionSizeY=1080\r\nbUseVSync=True\r\nFrameRateLimit=75.000000\r\n[ScalabilityGroups]\r\nsg.ShadowQuality=3\r\n",
  );
  const { page, context } = await openGameSettings();
  const card = page.locator(".graphics-card");
  const combo = (name) => card.getByRole("combobox", { name, exact: true });
  assert.equal((await combo("Display mode").textContent()).trim(), "Windowed");
  assert.equal((await combo("Resolution").textContent()).trim(), "1920 × 1080");
  assert.equal((await combo("Frame rate limit").textContent()).trim(), "Custom");
  assert.equal(await card.getByRole("spinbutton", { name: "Frames per second" }).inputValue(), "75");
  assert.equal((await combo("Shadows").textContent()).trim(), "Epic");
  assert.equal((await combo("Overall quality").textContent()).trim(), "Custom");
  assert.equal(await card.getByRole("switch", { name: "VSync" }).getAttribute("aria-checked"), "true");
  await card.getByText("NVIDIA GeForce RTX 4070").waitFor();
  // No overlay is applied here: the runtime offers nothing, and the card says so.
  for (const name of ["Upscaler", "Graphics API", "Frame generation", "Profile"]) assert.equal(await combo(name).count(), 0, name);
  await card.getByText(/appear here when the game's installed runtime supports them/).waitFor();
  await combo("Resolution").click();
  const options = await page.getByRole("listbox").getByRole("option").allTextContents();
  assert.deepEqual(options.map((o) => o.trim()), ["3840 × 2160", "2560 × 1440", "1920 × 1080", "1280 × 720"]);
  await page.keyboard.press("Escape");
  assert.equal(await page.getByRole("dialog").count(), 1);
  await shot(page, "graphics-card-en.png");
  await context.close();
});

test("a save writes the game's files and the stored display mode; a restore brings the defaults back", async () => {
  const { page, context } = await openGameSettings();
  const card = page.locator(".graphics-card");
  const combo = (name) => card.getByRole("combobox", { name, exact: true });
  await combo("Display mode").click();
  await page.getByRole("option", { name: "Fullscreen" }).click();
  await combo("Textures").click();
  await page.getByRole("option", { name: "Cinematic" }).click();
  await card.getByRole("button", { name: "Save video settings" }).click();
  await card.getByText("Video settings saved. They apply the next time Gravewind starts.").waitFor();
  const ini = readFileSync(gameUserSettings(), "utf8");
  // The keys the file had are replaced in place, the missing ones added to the section.
  assert.match(ini, /^\[\/Script\/Morrow\.MorrowGameUserSettings\]\r\nLastConfirmedFullscreenMode=0\r\n/);
  assert.match(ini, /\r\nFullscreenMode=0\r\nPreferredFullscreenMode=0\r\n\[ScalabilityGroups\]/);
  assert.match(ini, /sg\.TextureQuality=4\r\n/);
  assert.match(ini, /FrameRateLimit=75\.000000/);
  assert.equal(
    readFileSync(path.join(appData(), "gravewind-video.json"), "utf8"),
    '{\n  "version": 1,\n  "displayMode": "fullscreen"\n}',
  );
  assert.ok(!existsSync(path.join(settingsFolder(), "GameUserSettings.ini.ashveil-tmp")));

  await card.getByRole("button", { name: "Restore defaults" }).click();
  await card.getByText(/The display mode stays as you chose it/).waitFor();
  await card.getByRole("button", { name: "Restore", exact: true }).click();
  await card.getByText("Game defaults restored. They apply the next time Gravewind starts.").waitFor();
  const restored = readFileSync(gameUserSettings(), "utf8");
  assert.match(restored, /FullscreenMode=0/);
  assert.match(restored, /FrameRateLimit=60\.000000/);
  assert.match(restored, /ResolutionSizeX=2560\r\nResolutionSizeY=1440/);
  assert.match(restored, /sg\.TextureQuality=2/);
  assert.equal(readFileSync(path.join(appData(), "gravewind-dlss.json"), "utf8"), '{\n  "version": 1,\n  "dlss": false\n}');
  // The options file is created in its own encoding: UTF-16 with its mark.
  const options = readFileSync(path.join(settingsFolder(), "AshveilOptions.ini"));
  assert.deepEqual([...options.subarray(0, 2)], [0xff, 0xfe]);
  assert.equal((await combo("Frame rate limit").textContent()).trim(), "60 FPS");
  await context.close();
});

test("a settings file the core cannot keep exactly is reported, never overwritten", async () => {
  writeFileSync(gameUserSettings(), Buffer.from([0xfe, 0xff, 0x00, 0x41]));
  const { page, context } = await openGameSettings({ ready: false });
  await page.getByRole("dialog").getByText("Couldn't update the game's settings file.").waitFor();
  assert.deepEqual([...readFileSync(gameUserSettings())], [0xfe, 0xff, 0x00, 0x41]);
  await context.close();
  writeFileSync(gameUserSettings(), "[/Script/Morrow.MorrowGameUserSettings]\r\n");
});

test("the card in German keeps its layout", async () => {
  const { page, context } = await openGameSettings({ locale: "de-DE" });
  await page.locator(".graphics-card").getByRole("combobox", { name: "Anzeigemodus", exact: true }).waitFor();
  await page.getByRole("heading", { name: "Gravewind-Einstellungen" }).waitFor();
  await shot(page, "graphics-card-de.png");
  await context.close();
});

test("with a runtime that offers everything, the runtime's rows follow the upscaler", async () => {
  // The update controller is not in this core yet: the capabilities it gives for an applied
  // overlay are added to the real core's answer.
  const routes = (page) =>
    page.route(ipc("gravewind_graphics_settings"), async (route) => {
      const real = await route.fetch();
      const view = await real.json();
      view.capabilities = ["dx12", "fsr2", "dlss", "reflex", "framegen", "profiles", "sharpen", "perfmeter"];
      await route.fulfill({ response: real, json: view });
    });
  const { page, context } = await openGameSettings({ viewport: { width: 1120, height: 2300 }, routes });
  const card = page.locator(".graphics-card");
  const combo = (name) => card.getByRole("combobox", { name, exact: true });
  await combo("Upscaler").waitFor();
  await combo("Upscaler").click();
  await page.getByRole("option", { name: "NVIDIA DLSS" }).click();
  assert.equal((await combo("Graphics API").textContent()).trim(), "DirectX 11");
  assert.equal((await combo("Upscaler mode").textContent()).trim(), "Automatic (58%)");
  assert.equal((await combo("Sharpening").textContent()).trim(), "50");
  await combo("Performance meter").click();
  await page.getByRole("option", { name: "Detailed" }).click();
  await combo("Meter position").waitFor();
  assert.equal(await card.getByText(/appear here when the game's installed runtime supports them/).count(), 0);
  await page.evaluate(() => document.fonts.ready);
  await shot(page, "graphics-card-runtime-en.png");
  await context.close();
});
