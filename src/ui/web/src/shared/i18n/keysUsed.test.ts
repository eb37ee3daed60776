import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { SETTINGS_SECTIONS } from '../../main/settings/sectionStore';
import { LANGUAGES } from './languages';
import { loadAllTables } from './tables';

const TABLES = await loadAllTables();

const root = join(import.meta.dirname, '..', '..');

function sources(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return name === 'locales' ? [] : sources(path);
    return /\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name) ? [path] : [];
  });
}

describe('translation keys', () => {
  it('every key a screen names exists in every language', () => {
    const used = new Set<string>(SETTINGS_SECTIONS.map((s) => `settings.section.${s}`));
    const call = /\b(?:t|tn|tRich|translate)\(\s*(?:shown \? )?'([a-zA-Z][\w.]*)'/g;
    const choice = /\?\s*'([a-z][a-zA-Z]*\.[\w.]+)'\s*:\s*'([a-z][a-zA-Z]*\.[\w.]+)'/g;
    for (const file of sources(root)) {
      const text = readFileSync(file, 'utf8');
      for (const m of text.matchAll(call)) used.add(m[1]!);
      for (const m of text.matchAll(choice)) {
        used.add(m[1]!);
        used.add(m[2]!);
      }
    }
    expect(used.size).toBeGreaterThan(40);
    for (const key of used) for (const l of LANGUAGES) expect(TABLES[l].launcher[key], `${l}: ${key}`).toBeTypeOf('string');
  });

  it('every language is translated, not a copy of English', () => {
    const en = TABLES.en.launcher;
    for (const l of LANGUAGES.filter((x) => x !== 'en')) {
      const own = TABLES[l].launcher;
      const same = Object.keys(en).filter((k) => own[k] === en[k]);
      expect(same.length / Object.keys(en).length, `${l}: ${same.join(', ')}`).toBeLessThan(0.03);
    }
  });
});
