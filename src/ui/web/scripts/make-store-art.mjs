// Paints the store's artwork of Gravewind (hero image, cover, logo) in Debian's Chromium and saves
// it as the JPEG and PNG files the store and library screens bundle. Run with
// `node scripts/make-store-art.mjs`; the outputs are committed, so the build never runs this.
// Every shape comes from the seeded random source below, so a run paints the same pictures.
import { execFileSync } from 'node:child_process';
import { readFileSync, mkdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { dirname, join } from 'node:path';
import { chromium } from 'playwright-core';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const out = join(root, 'src/main/store/art/gravewind');
const cinzel = readFileSync(join(root, 'node_modules/@fontsource-variable/cinzel/files/cinzel-latin-wght-normal.woff2')).toString('base64');

function seeded(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const f = (n) => n.toFixed(1);

// A ridge line across the width: a sum of a few waves with random phases, closed at the bottom.
function ridge(rand, w, h, base, amp, waves, bottom = h) {
  const parts = Array.from({ length: waves }, (_, i) => ({ k: (i + 1) * (0.6 + rand()), p: rand() * 6.28, a: amp / (i + 1) }));
  let d = `M0 ${bottom} `;
  for (let x = 0; x <= w; x += 8) {
    const y = base - parts.reduce((s, q) => s + q.a * Math.sin((x / w) * 6.28 * q.k + q.p), 0) - amp * 0.3 * Math.abs(Math.sin(x * 0.013 + rand() * 0.2));
    d += `L${x} ${f(y)} `;
  }
  return d + `L${w} ${bottom} Z`;
}

// A ruined citadel standing on the line y = ground, centred on cx: towers, spires and broken walls.
function citadel(rand, cx, ground, scale) {
  let d = '';
  const towers = [
    { x: -230, w: 26, h: 170 }, { x: -170, w: 38, h: 260 }, { x: -112, w: 30, h: 205 }, { x: -64, w: 74, h: 340 },
    { x: -26, w: 24, h: 480 }, { x: 30, w: 30, h: 290 }, { x: 86, w: 56, h: 370 }, { x: 160, w: 24, h: 230 },
    { x: 206, w: 40, h: 175 }, { x: 262, w: 22, h: 120 },
  ];
  // A bridge between the keep and the east tower, broken in the middle.
  d += `M${f(cx + 10 * scale)} ${f(ground - 230 * scale)} L${f(cx + 50 * scale)} ${f(ground - 238 * scale)} L${f(cx + 50 * scale)} ${f(ground - 226 * scale)} L${f(cx + 10 * scale)} ${f(ground - 218 * scale)} Z `;
  d += `M${f(cx + 64 * scale)} ${f(ground - 240 * scale)} L${f(cx + 90 * scale)} ${f(ground - 246 * scale)} L${f(cx + 90 * scale)} ${f(ground - 232 * scale)} L${f(cx + 64 * scale)} ${f(ground - 228 * scale)} Z `;
  for (const t of towers) {
    const x = cx + t.x * scale;
    const w = t.w * scale;
    const top = ground - t.h * scale;
    const broken = rand() < 0.3;
    const crenels = !broken && w > 50 * scale;
    d += `M${f(x)} ${ground} L${f(x)} ${f(top)} `;
    if (crenels) {
      // A keep: a flat top with battlements.
      const n = 5;
      for (let i = 0; i < n; i++) {
        const a = x + (w * i) / n;
        const b = x + (w * (i + 0.55)) / n;
        d += `L${f(a)} ${f(top - 12 * scale)} L${f(b)} ${f(top - 12 * scale)} L${f(b)} ${f(top)} L${f(x + (w * (i + 1)) / n)} ${f(top)} `;
      }
    } else if (broken) {
      // A tower whose top has fallen: a jagged edge.
      for (let i = 1; i <= 4; i++) d += `L${f(x + (w * i) / 4)} ${f(top + (rand() * 40 - 10) * scale)} `;
    } else {
      d += `L${f(x - 6 * scale)} ${f(top)} L${f(x + w / 2)} ${f(top - (70 + rand() * 70) * scale)} L${f(x + w + 6 * scale)} ${f(top)} L${f(x + w)} ${f(top)} `;
    }
    d += `L${f(x + w)} ${ground} Z `;
  }
  // The walls between the towers, with gaps where they fell.
  for (let x = -200; x < 240; x += 24) {
    const h = rand() < 0.2 ? 30 + rand() * 30 : 110 + rand() * 40;
    d += `M${f(cx + x * scale)} ${ground} L${f(cx + x * scale)} ${f(ground - h * scale)} L${f(cx + (x + 12) * scale)} ${f(ground - h * scale)} L${f(cx + (x + 12) * scale)} ${f(ground - (h - 12) * scale)} L${f(cx + (x + 24) * scale)} ${f(ground - (h - 12) * scale)} L${f(cx + (x + 24) * scale)} ${ground} Z `;
  }
  return d;
}

// The crag the citadel stands on: a rough hill that falls away on both sides.
function crag(rand, cx, ground, scale, h) {
  let d = `M${f(cx - 420 * scale)} ${h} `;
  for (let x = -420; x <= 440; x += 14) {
    const t = Math.max(0, 1 - Math.abs(x - 10) / 430);
    const y = ground + 200 * scale * (1 - Math.pow(t, 0.55)) - 10 * scale + (rand() * 10 - 5) * scale;
    d += `L${f(cx + x * scale)} ${f(y)} `;
  }
  return d + `L${f(cx + 440 * scale)} ${h} Z`;
}

// Windows of the citadel that still burn: small warm slits.
function embersWindows(rand, cx, ground, scale, count) {
  let s = '';
  for (let i = 0; i < count; i++) {
    const x = cx + (rand() * 380 - 180) * scale;
    const y = ground - (60 + rand() * 300) * scale;
    s += `<rect x="${f(x)}" y="${f(y)}" width="${f(3 * scale)}" height="${f(9 * scale)}" fill="#ffb35c" opacity="${f(0.4 + rand() * 0.6)}"/>`;
  }
  return s;
}

// A bare tree bending with the wind, drawn as tapered strokes.
function tree(rand, x, y, len, angle, width, depth) {
  if (depth === 0 || len < 4) return '';
  const bend = 0.18;
  const x2 = x + Math.cos(angle) * len;
  const y2 = y + Math.sin(angle) * len;
  let s = `<path d="M${f(x)} ${f(y)} Q${f((x + x2) / 2 + len * bend)} ${f((y + y2) / 2)} ${f(x2)} ${f(y2)}" stroke="#05070b" stroke-width="${f(width)}" stroke-linecap="round" fill="none"/>`;
  const branches = depth > 3 ? 2 : 2 + Math.floor(rand() * 2);
  for (let i = 0; i < branches; i++) {
    const a = angle + (rand() - 0.5) * 1.3 + 0.16;
    s += tree(rand, x2, y2, len * (0.62 + rand() * 0.18), a, width * 0.66, depth - 1);
  }
  return s;
}

// Grave markers leaning in the wind along the ground line.
function graves(rand, x0, x1, groundAt, scale) {
  let s = '';
  for (let x = x0; x < x1; x += (38 + rand() * 60) * scale) {
    const y = groundAt(x) + 6 * scale;
    const tilt = (rand() - 0.35) * 16;
    const h = (26 + rand() * 34) * scale;
    const w = (12 + rand() * 10) * scale;
    const cross = rand() < 0.45;
    const shape = cross
      ? `M${f(-w * 0.18)} 0 L${f(-w * 0.18)} ${f(-h * 0.62)} L${f(-w * 0.6)} ${f(-h * 0.62)} L${f(-w * 0.6)} ${f(-h * 0.78)} L${f(-w * 0.18)} ${f(-h * 0.78)} L${f(-w * 0.18)} ${f(-h)} L${f(w * 0.18)} ${f(-h)} L${f(w * 0.18)} ${f(-h * 0.78)} L${f(w * 0.6)} ${f(-h * 0.78)} L${f(w * 0.6)} ${f(-h * 0.62)} L${f(w * 0.18)} ${f(-h * 0.62)} L${f(w * 0.18)} 0 Z`
      : `M${f(-w / 2)} 0 L${f(-w / 2)} ${f(-h + w / 2)} A${f(w / 2)} ${f(w / 2)} 0 0 1 ${f(w / 2)} ${f(-h + w / 2)} L${f(w / 2)} 0 Z`;
    s += `<path d="${shape}" transform="translate(${f(x)} ${f(y)}) rotate(${f(tilt)})" fill="#06080c"/>`;
  }
  return s;
}

// A cloaked wanderer facing the citadel, cloak and scarf thrown out by the wind, a blade held low.
function wanderer(x, y, s) {
  const p = (px, py) => `${f(x + px * s)} ${f(y + py * s)}`;
  return `
    <path d="M${p(-10, 0)} L${p(-14, -52)} Q${p(-18, -80)} ${p(-6, -104)} Q${p(-12, -116)} ${p(-2, -126)} Q${p(10, -132)} ${p(14, -118)} Q${p(18, -104)} ${p(8, -98)} Q${p(26, -86)} ${p(20, -52)} L${p(14, 0)} Z" fill="#040508"/>
    <path d="M${p(-8, -98)} Q${p(-60, -100)} ${p(-120, -70)} Q${p(-80, -78)} ${p(-52, -62)} Q${p(-90, -52)} ${p(-150, -30)} Q${p(-70, -38)} ${p(-16, -50)} Z" fill="#040508"/>
    <path d="M${p(4, -112)} Q${p(-50, -124)} ${p(-110, -112)} Q${p(-60, -110)} ${p(-4, -102)} Z" fill="#040508"/>
    <path d="M${p(16, -64)} L${p(58, 4)} L${p(54, 6)} L${p(12, -60)} Z" fill="#0a0c10"/>
    <path d="M${p(16, -64)} L${p(58, 4)}" stroke="#ffcf8a" stroke-width="${f(0.9 * s)}" opacity=".55"/>`;
}

// Ash and embers carried on the wind: dots with a faint streak behind each.
function ash(rand, w, h, count, warmth) {
  let s = '';
  for (let i = 0; i < count; i++) {
    const x = rand() * w;
    const y = rand() * h;
    const r = 0.6 + rand() * 2.2;
    const warm = rand() < warmth;
    const c = warm ? (rand() < 0.5 ? '#ffb35c' : '#ff7a2e') : '#c9d3e0';
    const o = warm ? 0.5 + rand() * 0.5 : 0.12 + rand() * 0.3;
    const len = 6 + rand() * 28;
    s += `<line x1="${f(x)}" y1="${f(y)}" x2="${f(x + len)}" y2="${f(y - len * 0.28)}" stroke="${c}" stroke-width="${f(r * 0.7)}" opacity="${f(o * 0.35)}" stroke-linecap="round"/>`;
    s += `<circle cx="${f(x)}" cy="${f(y)}" r="${f(r)}" fill="${c}" opacity="${f(o)}"${warm ? ' filter="url(#glow)"' : ''}/>`;
  }
  return s;
}

// Long wind strokes across the sky.
function windLines(rand, w, h, count) {
  let s = '';
  for (let i = 0; i < count; i++) {
    const y = rand() * h;
    const x = rand() * w;
    const len = 200 + rand() * 500;
    s += `<path d="M${f(x)} ${f(y)} q${f(len / 2)} ${f(-30 - rand() * 40)} ${f(len)} ${f(-10 + rand() * 20)}" stroke="#dfe7f2" stroke-width="${f(0.6 + rand() * 1.4)}" fill="none" opacity="${f(0.03 + rand() * 0.07)}"/>`;
  }
  return s;
}

const defs = `
  <defs>
    <filter id="glow" x="-200%" y="-200%" width="500%" height="500%"><feGaussianBlur stdDeviation="2.4"/></filter>
    <filter id="soft" x="-20%" y="-50%" width="140%" height="200%"><feGaussianBlur stdDeviation="18"/></filter>
    <filter id="haze" x="-10%" y="-10%" width="120%" height="120%"><feGaussianBlur stdDeviation="5"/></filter>
    <filter id="grain"><feTurbulence type="fractalNoise" baseFrequency=".9" numOctaves="2" seed="7"/><feColorMatrix values="0 0 0 0 .5  0 0 0 0 .5  0 0 0 0 .5  0 0 0 .07 0"/></filter>
    <linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#05080f"/><stop offset=".42" stop-color="#141625"/>
      <stop offset=".7" stop-color="#4a2216"/><stop offset=".86" stop-color="#b2461a"/><stop offset="1" stop-color="#2a120c"/>
    </linearGradient>
    <radialGradient id="sun" cx=".5" cy=".5" r=".5">
      <stop offset="0" stop-color="#fff1d6"/><stop offset=".18" stop-color="#ffc073"/><stop offset=".45" stop-color="#ff7a2e" stop-opacity=".55"/>
      <stop offset="1" stop-color="#ff5a1e" stop-opacity="0"/>
    </radialGradient>
    <radialGradient id="vignette" cx=".5" cy=".45" r=".75">
      <stop offset=".55" stop-color="#000" stop-opacity="0"/><stop offset="1" stop-color="#000" stop-opacity=".72"/>
    </radialGradient>
    <linearGradient id="fog" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#c25a2a" stop-opacity="0"/><stop offset=".5" stop-color="#7c3a22" stop-opacity=".45"/><stop offset="1" stop-color="#1a0e0c" stop-opacity=".9"/>
    </linearGradient>
    <linearGradient id="coldfog" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#38b6ff" stop-opacity="0"/><stop offset=".35" stop-color="#0c2a44" stop-opacity=".45"/><stop offset=".6" stop-color="#0c2a44" stop-opacity="0"/>
    </linearGradient>
  </defs>`;

// The one scene, framed for a width and height: the citadel at `cx`, the horizon at `horizon`.
function scene(w, h, { cx, horizon, scale, figure, seed }) {
  const rand = seeded(seed);
  const sunR = 170 * scale;
  const fore = (x) => horizon + 120 * scale + 26 * scale * Math.sin(x / (140 * scale)) + 14 * scale * Math.sin(x / (47 * scale) + 1.3);
  let foreD = `M0 ${h} `;
  for (let x = 0; x <= w; x += 6) foreD += `L${x} ${f(fore(x))} `;
  foreD += `L${w} ${h} Z`;
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${w}" height="${h}" viewBox="0 0 ${w} ${h}">
  ${defs}
  <rect width="${w}" height="${h}" fill="url(#sky)"/>
  <rect width="${w}" height="${h}" fill="url(#coldfog)" opacity=".6"/>
  <circle cx="${f(cx + 40 * scale)}" cy="${f(horizon - 90 * scale)}" r="${f(sunR * 2.6)}" fill="url(#sun)" opacity=".55"/>
  <circle cx="${f(cx + 40 * scale)}" cy="${f(horizon - 90 * scale)}" r="${f(sunR * 0.42)}" fill="#ffe2b0" opacity=".9" filter="url(#haze)"/>
  ${windLines(rand, w, horizon, 46)}
  <g filter="url(#haze)" opacity=".55"><path d="${ridge(rand, w, h, horizon - 40 * scale, 60 * scale, 4)}" fill="#3a1d18"/></g>
  <path d="${ridge(rand, w, h, horizon + 10 * scale, 46 * scale, 5)}" fill="#26120f" opacity=".92"/>
  <path d="${crag(rand, cx, horizon + 40 * scale, scale, h)}" fill="#0d0a0c"/>
  <path d="${citadel(rand, cx, horizon + 40 * scale, scale)}" fill="#0d0a0c"/>
  ${embersWindows(rand, cx, horizon + 40 * scale, scale, 16)}
  <rect x="-40" y="${f(horizon - 110 * scale)}" width="${w + 80}" height="${f(260 * scale)}" fill="url(#fog)" filter="url(#soft)" opacity=".75"/>
  <path d="${ridge(rand, w, h, horizon + 70 * scale, 30 * scale, 6)}" fill="#120b0b"/>
  <path d="${foreD}" fill="#07080b"/>
  ${graves(rand, 0, w, fore, scale)}
  ${tree(rand, w * 0.06, fore(w * 0.06), 120 * scale, -1.72, 11 * scale, 7)}
  ${tree(rand, w * 0.93, fore(w * 0.93), 90 * scale, -1.45, 8 * scale, 6)}
  ${wanderer(figure.x, fore(figure.x) + 4 * scale, figure.s)}
  ${ash(rand, w, h, Math.round((w * h) / 5200), 0.34)}
  <rect width="${w}" height="${h}" fill="url(#vignette)"/>
  <rect width="${w}" height="${h}" filter="url(#grain)"/>
</svg>`;
}

// The word-mark: the game's name in Cinzel, gilded, with a blade-like rule under it.
function logo(w, h) {
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${w}" height="${h}" viewBox="0 0 ${w} ${h}">
  <style>@font-face { font-family: "Cinzel Art"; src: url(data:font/woff2;base64,${cinzel}) format("woff2"); font-weight: 400 900; }</style>
  <defs>
    <linearGradient id="gild" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#fff4dc"/><stop offset=".45" stop-color="#f1c98a"/><stop offset=".62" stop-color="#c9803f"/><stop offset="1" stop-color="#f6d7a0"/>
    </linearGradient>
    <linearGradient id="rule" x1="0" y1="0" x2="1" y2="0">
      <stop offset="0" stop-color="#ff8c42" stop-opacity="0"/><stop offset=".5" stop-color="#ffd59a"/><stop offset="1" stop-color="#ff8c42" stop-opacity="0"/>
    </linearGradient>
    <filter id="ember" x="-10%" y="-40%" width="120%" height="180%"><feGaussianBlur stdDeviation="9"/></filter>
  </defs>
  <g font-family="Cinzel Art" font-weight="800" font-size="${h * 0.44}" text-anchor="middle" letter-spacing="${h * 0.03}">
    <text x="${w / 2}" y="${h * 0.66}" fill="#ff6a1f" opacity=".55" filter="url(#ember)">GRAVEWIND</text>
    <text x="${w / 2}" y="${h * 0.66}" fill="#120a08" stroke="#120a08" stroke-width="${h * 0.035}" stroke-linejoin="round" opacity=".8">GRAVEWIND</text>
    <text x="${w / 2}" y="${h * 0.66}" fill="url(#gild)">GRAVEWIND</text>
  </g>
  <path d="M${w * 0.08} ${h * 0.82} L${w * 0.5 - 18} ${h * 0.82} L${w / 2} ${h * 0.78} L${w * 0.5 + 18} ${h * 0.82} L${w * 0.92} ${h * 0.82} L${w * 0.5 + 18} ${h * 0.84} L${w / 2} ${h * 0.88} L${w * 0.5 - 18} ${h * 0.84} Z" fill="url(#rule)"/>
</svg>`;
}

async function paint(page, svg, w, h, file, type) {
  await page.setViewportSize({ width: w, height: h });
  await page.setContent(`<!doctype html><html><body style="margin:0;background:transparent">${svg}</body></html>`);
  await page.evaluate(() => document.fonts.ready);
  await page.screenshot({
    path: join(out, file),
    type,
    ...(type === 'jpeg' ? { quality: 84 } : { omitBackground: true }),
    clip: { x: 0, y: 0, width: w, height: h },
  });
  // A PNG copy to look at, for viewers that show no JPEG.
  if (process.env.ART_PREVIEW) await page.screenshot({ path: join(process.env.ART_PREVIEW, file.replace(/\.\w+$/, '.png')), omitBackground: true });
}

const browser = await chromium.launch({ executablePath: execFileSync('which', ['chromium']).toString().trim(), headless: true });
try {
  mkdirSync(out, { recursive: true });
  const page = await browser.newPage();
  await paint(page, scene(1920, 800, { cx: 1230, horizon: 540, scale: 1, figure: { x: 760, s: 1.25 }, seed: 41 }), 1920, 800, 'hero.jpg', 'jpeg');
  await paint(page, scene(600, 800, { cx: 330, horizon: 560, scale: 0.62, figure: { x: 170, s: 0.9 }, seed: 17 }), 600, 800, 'cover.jpg', 'jpeg');
  await paint(page, logo(1000, 250), 1000, 250, 'logo.png', 'png');
} finally {
  await browser.close();
}
