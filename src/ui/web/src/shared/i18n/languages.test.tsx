import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { render, screen } from '@testing-library/react';
import { FakeBridge } from '../../test/fakeBridge';
import {
  applyAccountLanguage,
  chooseLanguage,
  languageState,
  LANGUAGE_KEY,
  LANGUAGE_KEY_V1,
  onLocaleChange,
  readStoredChoice,
  registerLanguageSync,
  resetLanguagesForTest,
  startLanguages,
} from './languageState';
import { matchLanguage, LANGUAGES } from './languages';
import { loadAllTables } from './tables';
import { translateIn } from './translate';
import { useI18n } from './useI18n';

const TABLES = await loadAllTables();

const tick = () => new Promise((r) => setTimeout(r, 0));

function setBrowserLanguages(list: string[], lang = list[0] ?? '') {
  vi.spyOn(navigator, 'languages', 'get').mockReturnValue(list);
  vi.spyOn(navigator, 'language', 'get').mockReturnValue(lang);
}

beforeEach(() => setBrowserLanguages([]));
afterEach(() => resetLanguagesForTest());

describe('matching tags', () => {
  it.each([
    ['pt-PT', 'pt-BR'],
    ['pt', 'pt-BR'],
    ['en-GB', 'en'],
    ['DE_at', 'de'],
    ['PT-br', 'pt-BR'],
    ['zh-CN', null],
    ['  ', null],
  ])('%s → %s', (tag, locale) => expect(matchLanguage(tag)).toBe(locale));
});

describe('resolution at start-up', () => {
  it('takes the system languages when nothing is stored', async () => {
    const bridge = new FakeBridge().on('native_system_languages', () => ['pt-PT', 'en-US']).onAny(() => null).install();
    await startLanguages();
    expect(languageState()).toEqual({ account: null, preference: 'auto', locale: 'pt-BR' });
    expect(document.documentElement.lang).toBe('pt-BR');
    expect(document.title).toBe('QUILLMOR');
    expect(bridge.calls.filter((c) => c.cmd === 'set_ui_locale')).toEqual([{ cmd: 'set_ui_locale', args: { locale: 'pt-BR' } }]);
  });

  it('falls back to the browser and then to English', async () => {
    new FakeBridge().on('native_system_languages', () => ['zh-CN', 'en_US']).onAny(() => null).install();
    setBrowserLanguages(['ja', 'fr-CA']);
    await startLanguages();
    expect(languageState().locale).toBe('fr');
    resetLanguagesForTest();
    setBrowserLanguages([]);
    await startLanguages();
    expect(languageState().locale).toBe('en');
  });

  it('renders without the command channel when not hosted', async () => {
    setBrowserLanguages(['ru-RU']);
    await startLanguages();
    expect(languageState().locale).toBe('ru');
  });
});

describe('the stored choice', () => {
  it('migrates the earlier key once', () => {
    localStorage.setItem(LANGUAGE_KEY, 'xx');
    localStorage.setItem(LANGUAGE_KEY_V1, 'fr');
    expect(readStoredChoice()).toBe('fr');
    expect(localStorage.getItem(LANGUAGE_KEY)).toBe('fr');
    expect(localStorage.getItem(LANGUAGE_KEY_V1)).toBeNull();
    localStorage.clear();
    localStorage.setItem(LANGUAGE_KEY_V1, 'en');
    expect(readStoredChoice()).toBeNull();
    expect(localStorage.getItem(LANGUAGE_KEY_V1)).toBeNull();
    expect(localStorage.getItem(LANGUAGE_KEY)).toBeNull();
  });

  it('survives a storage that throws', () => {
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new Error('denied');
    });
    expect(readStoredChoice()).toBeNull();
  });
});

describe('choosing', () => {
  it('stores the choice, tells the account only on a change and the core only when the locale moves', async () => {
    const bridge = new FakeBridge().on('native_system_languages', () => ['de-DE']).onAny(() => null).install();
    await startLanguages();
    const synced: unknown[] = [];
    const stop = registerLanguageSync((c) => synced.push(c));
    chooseLanguage('de');
    expect(localStorage.getItem(LANGUAGE_KEY)).toBe('de');
    chooseLanguage('de');
    chooseLanguage('auto');
    expect(localStorage.getItem(LANGUAGE_KEY)).toBeNull();
    expect(synced).toEqual(['de', null]);
    // automatic gives German as well, so the core was told only once, at start.
    expect(bridge.calls.filter((c) => c.cmd === 'set_ui_locale')).toHaveLength(1);
    chooseLanguage('it');
    expect(bridge.calls.filter((c) => c.cmd === 'set_ui_locale').at(-1)?.args).toEqual({ locale: 'it' });
    stop();
    chooseLanguage('pl');
    expect(synced).toEqual(['de', null, 'it']);
  });

  it('takes the account language unless it is English or not exact', () => {
    localStorage.setItem(LANGUAGE_KEY, 'it');
    applyAccountLanguage('en');
    expect(languageState().locale).toBe('it');
    applyAccountLanguage('pl');
    expect(languageState()).toEqual({ account: 'pl', preference: 'pl', locale: 'pl' });
    applyAccountLanguage('pl-PL');
    expect(languageState().locale).toBe('it');
    expect(localStorage.getItem(LANGUAGE_KEY)).toBe('it');
  });

  it('calls locale listeners only when the locale changes', () => {
    const seen = vi.fn();
    onLocaleChange(seen);
    chooseLanguage('en');
    chooseLanguage('es');
    expect(seen.mock.calls).toEqual([['es']]);
  });
});

describe('tables and plurals', () => {
  it('every language holds exactly the English keys', () => {
    const en = TABLES.en;
    for (const l of LANGUAGES) {
      expect(Object.keys(TABLES[l].launcher).sort(), l).toEqual(Object.keys(en.launcher).sort());
      expect(Object.keys(TABLES[l].errors).sort(), l).toEqual(Object.keys(en.errors).sort());
    }
    // The service codes of the error table, and the account service's answer to an address already registered.
    expect(Object.keys(en.errors)).toHaveLength(58);
  });

  it('a Russian sentence that ends with a date takes no second full stop after its "г."', () => {
    const ends = Object.entries(TABLES.ru.launcher).filter(([, text]) => /\{(?:date|day|end)\}\.$/.test(text));
    expect(ends).toEqual([]);
  });

  it('every language compiles every text with the placeholders English uses', () => {
    const names = (s: string) => [...s.matchAll(/\{(\w+)[,}]/g)].map((m) => m[1]).sort();
    for (const l of LANGUAGES) {
      for (const ns of ['launcher', 'errors'] as const) {
        for (const [key, text] of Object.entries(TABLES.en[ns])) {
          const own = TABLES[l][ns][key] ?? '';
          expect(new Set(names(own)), `${l} ${key}`).toEqual(new Set(names(text)));
          const params = Object.fromEntries(names(text).map((n) => [n, n === 'count' ? 2 : 'x']));
          expect(translateIn(l, ns, key, params), `${l} ${key}`).not.toBe(key);
        }
      }
    }
  });

  it.each([
    ['en', 1, 'Uploaded 1 file.'],
    ['en', 3, 'Uploaded 3 files.'],
    ['pl', 1, 'Przesłano 1 plik.'],
    ['pl', 3, 'Przesłano 3 pliki.'],
    ['pl', 5, 'Przesłano 5 plików.'],
    ['pl', 22, 'Przesłano 22 pliki.'],
    ['ru', 1, 'Загружен 1 файл.'],
    ['ru', 3, 'Загружено 3 файла.'],
    ['ru', 11, 'Загружено 11 файлов.'],
    ['ru', 21, 'Загружен 21 файл.'],
  ] as const)('%s with %i', (locale, count, text) => {
    expect(translateIn(locale, 'launcher', 'settings.uploaded', { count })).toBe(text);
  });

  it.each([
    ['en', 'wallet.currency.platinum.count', 100, '100 Platinum'],
    ['ru', 'wallet.currency.platinum.count', 1, '1 платина'],
    ['ru', 'wallet.currency.platinum.count', 100, '100 платины'],
    ['ru', 'wallet.currency.platinum.count', 1500, '1\u00a0500 платины'],
    ['pl', 'wallet.currency.platinum.count', 5, '5 platyny'],
    ['ru', 'wallet.card.upTo', 1, 'до 1 платежа'],
    ['ru', 'wallet.card.upTo', 12, 'до 12 платежей'],
    ['pl', 'wallet.card.upTo', 2, 'do 2 rat'],
    ['pl', 'wallet.card.upTo', 1, 'do 1 raty'],
  ] as const)('%s %s with %i takes its plural form', (locale, key, count, text) => {
    expect(translateIn(locale, 'launcher', key, { count })).toBe(text);
  });

  it('yields the key for a missing key or a failing format', () => {
    expect(translateIn('de', 'launcher', 'no.such.key')).toBe('no.such.key');
    expect(translateIn('en', 'launcher', 'settings.uploaded')).toBe('settings.uploaded');
  });
});

describe('useI18n', () => {
  function Sample() {
    const { t, tn, tRich, locale } = useI18n();
    return (
      <div>
        <p data-testid="plain">{t('settings.languageAuto', { language: 'Deutsch' })}</p>
        <p data-testid="count">{tn('settings.uploaded', 2)}</p>
        <p data-testid="rich">{tRich('about.version', { version: <b key="v">0.0.68</b> })}</p>
        <p data-testid="locale">{locale}</p>
      </div>
    );
  }

  it('draws again when the language changes and places elements in rich texts', async () => {
    render(<Sample />);
    expect(screen.getByTestId('plain').textContent).toBe('Automatic (Deutsch)');
    expect(screen.getByTestId('rich').innerHTML).toBe('Version <b>0.0.68</b>');
    chooseLanguage('pl');
    await tick();
    expect(screen.getByTestId('locale').textContent).toBe('pl');
    expect(screen.getByTestId('count').textContent).toBe('Przesłano 2 pliki.');
    expect(screen.getByTestId('rich').innerHTML).toBe('Wersja <b>0.0.68</b>');
  });
});
