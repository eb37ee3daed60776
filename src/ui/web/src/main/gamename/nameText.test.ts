import { describe, expect, it } from 'vitest';
import { checkGameNameLocally, displayGameName, sanitizeGameName, suggestGameName, usableRules } from './nameText';

const rules = (charset: string, minLength = 3, maxLength = 16) => usableRules({ minLength, maxLength, charset });

describe('cleaning a name', () => {
  it.each([
    ['  Wren\u00a0\tthe  Bold  ', 'Wren the Bold'],
    ['Ro\u200bok\u0007', 'Rook'],
    ['\u0301Moth', 'Moth'],
    ['q\u0301\u0302\u0303x', 'q\u0301\u0302x'],
    ['a \u0301b', 'a b'],
  ])('%j → %j', (raw, clean) => expect(sanitizeGameName(raw)).toBe(clean));

  it('displays at most 32 code points without a trailing space', () => {
    expect(displayGameName('x'.repeat(31) + ' yz')).toBe('x'.repeat(31));
    expect([...displayGameName('😀'.repeat(40))]).toHaveLength(32);
  });
});

describe('suggesting a name', () => {
  it.each([
    ['no usable rules', 'Ça va  bien', null, 'Ça va bien'],
    ['rules with min above max', 'Wren', usableRules({ minLength: 9, maxLength: 3, charset: 'ascii-alphanumeric' }), 'Wren'],
    ['an unknown charset', 'Wren!', usableRules({ minLength: 3, maxLength: 16, charset: 'emoji' }), 'Wren!'],
    ['ascii-alphanumeric', 'Zoë O’Hara-42', rules('ascii-alphanumeric'), 'ZoeOHara42'],
    ['ascii-alphanumeric-underscore', 'João da Silva-Neto', rules('ascii-alphanumeric-underscore'), 'Joao_da_Silva_Ne'],
    ['unicode-letters-digits', 'Ёлка 2 — ok!', rules('unicode-letters-digits'), 'Ёлка2ok'],
    ['short, never padded', 'Ö', rules('ascii-alphanumeric'), 'O'],
    ['empty', '!!!', rules('ascii-alphanumeric'), ''],
  ])('%s', (_case, displayName, r, suggestion) => expect(suggestGameName(displayName, r)).toBe(suggestion));
});

describe('the local check', () => {
  it.each([
    ['ab', 'ascii-alphanumeric', { kind: 'length', min: 3, max: 16 }],
    ['a'.repeat(17), 'ascii-alphanumeric', { kind: 'length', min: 3, max: 16 }],
    ['Renée', 'ascii-alphanumeric', { kind: 'charset', charset: 'ascii-alphanumeric' }],
    ['wren_42', 'ascii-alphanumeric', { kind: 'charset', charset: 'ascii-alphanumeric' }],
    ['wren_42', 'ascii-alphanumeric-underscore', null],
    ['Renée', 'unicode-letters-digits', null],
    ['Re\u0301ne', 'unicode-letters-digits', null],
    ['Ren ée', 'unicode-letters-digits', { kind: 'charset', charset: 'unicode-letters-digits' }],
    ['', 'ascii-alphanumeric', null],
  ])('%j under %s', (value, charset, problem) => expect(checkGameNameLocally(value, rules(charset))).toEqual(problem));

  it('counts code points of the NFC form and checks nothing without rules', () => {
    expect(checkGameNameLocally('e\u0301e', rules('unicode-letters-digits', 2, 2))).toBeNull();
    expect(checkGameNameLocally('😀😀😀', rules('unicode-letters-digits', 1, 2))).toEqual({ kind: 'length', min: 1, max: 2 });
    expect(checkGameNameLocally('x', null)).toBeNull();
  });
});
