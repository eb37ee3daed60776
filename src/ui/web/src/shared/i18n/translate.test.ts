import { IntlMessageFormat } from 'intl-messageformat';
import { describe, expect, it } from 'vitest';
import { isPlainText, translateIn } from './translate';
import { loadAllTables } from './tables';
import type { Locale } from './languages';

describe('texts that need no formatting', () => {
  it.each([
    ["Don't close the window", true],
    ['Sign in — 100% & <b>', true],
    ["It''s done", false],
    ["'{name}' is literal", false],
    ["a '<b>' tag", false],
    ['Hello {name}', false],
    ['a lone } brace', false],
  ])('%j is plain: %s', (source, plain) => {
    expect(isPlainText(source)).toBe(plain);
  });

  it('every plain text of every language reads as the formatter would give it', async () => {
    const tables = await loadAllTables();
    let plain = 0;
    for (const [locale, table] of Object.entries(tables) as [Locale, (typeof tables)[Locale]][]) {
      for (const ns of ['launcher', 'errors'] as const) {
        for (const [key, source] of Object.entries(table[ns])) {
          if (!isPlainText(source)) continue;
          plain += 1;
          const formatted = new IntlMessageFormat(source, locale, undefined, { ignoreTag: true }).format({});
          expect(translateIn(locale, ns, key), `${locale} ${ns} ${key}`).toBe(formatted);
        }
      }
    }
    // Most texts take the short way; a rule that let none through would pass the loop above.
    expect(plain).toBeGreaterThan(1000);
  });
});
