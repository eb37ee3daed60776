// The interface's own texts, read from its locale files, so a browser test can find what the
// player sees in any language (the brand names filled in, other placeholders as given).
import { readFileSync } from "node:fs";
import path from "node:path";

const BRAND = { network: "QUILLMOR", game: "Gravewind: The Ashveil", short: "The Ashveil", realmLabel: "QUILLMOR realm" };

const cache = new Map();
function table(lang) {
  if (!cache.has(lang)) {
    const file = path.join(process.env.QLM_WEB_DIR, "src/shared/i18n/locales", `${lang}.ts`);
    const entries = new Map();
    for (const m of readFileSync(file, "utf8").matchAll(/^ {4}("(?:[^"\\]|\\.)*"): ("(?:[^"\\]|\\.)*"),$/gm)) {
      entries.set(JSON.parse(m[1]), JSON.parse(m[2]));
    }
    cache.set(lang, entries);
  }
  return cache.get(lang);
}

/** The text of a key in a language with simple placeholders filled (no plural forms). */
export function text(lang, key, params = {}) {
  const source = table(lang).get(key);
  if (source === undefined) throw new Error(`no text ${key} in ${lang}`);
  const values = { ...BRAND, ...(lang === "pt-BR" ? { game: "Gravewind: O Véu de Cinzas" } : {}), ...params };
  return source.replace(/\{(\w+)\}/g, (whole, name) => (name in values ? String(values[name]) : whole));
}
