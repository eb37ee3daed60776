import { describe, expect, it } from 'vitest';
import { matchesSearch } from './searchText';

describe('matchesSearch', () => {
  it.each([
    ['', 'en', ['Gravewind'], true],
    ['   ', 'en', ['Gravewind'], true],
    [' GRAVE ', 'en', ['Gravewind'], true],
    ['wind', 'en', ['Morrow', 'Gravewind Edition'], true],
    ['ash', 'en', ['Morrow', 'Gravewind'], false],
    // The page's language decides the letter case: Turkish dotted capital I.
    ['İz', 'tr', ['iz bırak'], true],
    ['x', 'en', [], false],
  ] as const)('%j in %s over %j', (search, locale, texts, matched) => {
    expect(matchesSearch(search, locale, ...texts)).toBe(matched);
  });
});
