// Draws the launcher's own artwork (brand mark, word-mark plate, page icon) as PNG files.
// Run with `node scripts/make-art.mjs`; the outputs are committed, so the build never runs this.
import { deflateSync } from 'node:zlib';
import { writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { dirname, join } from 'node:path';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');

const crcTable = new Uint32Array(256).map((_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const td = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(td));
  return Buffer.concat([len, td, crc]);
}
function png(width, height, pixel) {
  const raw = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; y++) {
    raw[y * (width * 4 + 1)] = 0;
    for (let x = 0; x < width; x++) {
      const [r, g, b, a] = pixel(x + 0.5, y + 0.5);
      const o = y * (width * 4 + 1) + 1 + x * 4;
      raw[o] = r; raw[o + 1] = g; raw[o + 2] = b; raw[o + 3] = a;
    }
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8; ihdr[9] = 6; ihdr[10] = 0; ihdr[11] = 0; ihdr[12] = 0;
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr),
    chunk('IDAT', deflateSync(raw, { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

const navy = [3, 12, 21];
const gold = [214, 170, 92];
const goldLight = [245, 214, 150];
const clamp = (v) => Math.max(0, Math.min(1, v));
const mix = (a, b, t) => a.map((v, i) => Math.round(v + (b[i] - v) * t));

// The mark: a gold quill-nib diamond inside a gold ring on a navy disc, anti-aliased by distance.
function mark(size) {
  return (px, py) => {
    const x = (px / size) * 2 - 1;
    const y = (py / size) * 2 - 1;
    const aa = 2 / size;
    const r = Math.hypot(x, y);
    const disc = clamp((1 - r) / aa);
    if (disc <= 0) return [0, 0, 0, 0];
    let col = navy;
    const ring = clamp((0.07 - Math.abs(r - 0.86)) / aa);
    col = mix(col, gold, ring);
    // Nib: a diamond taller than wide, split by a slit.
    const d = Math.abs(x) / 0.34 + Math.abs(y + 0.05) / 0.62;
    const nib = clamp((1 - d) / (aa * 2));
    const slit = clamp((0.035 - Math.abs(x)) / aa) * (y > -0.05 ? 1 : 0);
    const shade = mix(gold, goldLight, clamp((0.4 - y) / 1.2));
    col = mix(col, shade, nib * (1 - slit));
    const hole = clamp((0.07 - Math.hypot(x, y + 0.05)) / aa);
    col = mix(col, navy, hole * nib);
    return [...col, Math.round(disc * 255)];
  };
}

// The word-mark plate: the mark at the left of a wide navy plate with a gold rule beside it.
function logo(w, h) {
  const m = mark(h);
  return (px, py) => {
    if (px < h) return m(px, py);
    const y = py / h;
    const x = (px - h) / (w - h);
    const rule = clamp((0.03 - Math.abs(y - 0.5)) * h) * clamp((0.95 - x) * w * 0.05);
    return [...gold, Math.round(rule * 255)];
  };
}

writeFileSync(join(root, 'public/favicon.png'), png(32, 32, mark(32)));
writeFileSync(join(root, 'src/shared/brand/quillmor-mark.png'), png(256, 256, mark(256)));
writeFileSync(join(root, 'src/shared/brand/quillmor-logo.png'), png(512, 128, logo(512, 128)));
