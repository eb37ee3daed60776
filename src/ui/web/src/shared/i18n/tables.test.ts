import { afterEach, describe, expect, it, vi } from 'vitest';
import de from './locales/de';
import en from './locales/en';

// A key whose German text differs from the English one and takes no parameters.
const key = Object.keys(en.launcher).find((k) => {
  const text = de.launcher[k];
  return text !== undefined && text !== en.launcher[k] && !text.includes('{');
})!;

// Fresh modules: only English is loaded, as in a page that has just started.
async function freshModules() {
  vi.resetModules();
  return {
    tables: await import('./tables'),
    state: await import('./languageState'),
    t: await import('./t'),
  };
}

afterEach(() => vi.resetModules());

describe('language tables', () => {
  it('the start loads only the chosen language beside English', async () => {
    const { tables, state, t } = await freshModules();
    localStorage.setItem(state.LANGUAGE_KEY, 'de');
    await state.startLanguages();
    expect(t.translate(key)).toBe(de.launcher[key]);
    expect(tables.tableOf('fr')).toBeUndefined();
    expect(tables.tableOf('ru')).toBeUndefined();
  });

  it('a language chosen before its table has come speaks English, then draws again in its own', async () => {
    const { tables, state, t } = await freshModules();
    let draws = 0;
    state.subscribeLanguage(() => draws++);
    state.chooseLanguage('de');
    expect(state.currentLocale()).toBe('de');
    expect(t.translate(key)).toBe(en.launcher[key]);
    await vi.waitFor(() => expect(draws).toBe(2));
    expect(tables.tableOf('de')).toBeDefined();
    // The text compiled from the English fallback is not kept once the German one is there.
    expect(t.translate(key)).toBe(de.launcher[key]);
  });

  it('a language left before its table came is not drawn again', async () => {
    const { state } = await freshModules();
    let draws = 0;
    state.subscribeLanguage(() => draws++);
    state.chooseLanguage('fr');
    state.chooseLanguage('en');
    await new Promise((r) => setTimeout(r, 50));
    expect(draws).toBe(2);
    expect(state.currentLocale()).toBe('en');
  });
});
