// The in-game name's text rules on the interface's side: cleaning a name for suggestion and
// display, the suggestion from the QUILLMOR display name, and the local check of a typed name.

export type Charset = 'ascii-alphanumeric' | 'ascii-alphanumeric-underscore' | 'unicode-letters-digits';
export interface NameRules {
  minLength: number;
  maxLength: number;
  charset: string;
}
export interface UsableRules {
  minLength: number;
  maxLength: number;
  charset: Charset;
}

const CHARSETS: readonly string[] = ['ascii-alphanumeric', 'ascii-alphanumeric-underscore', 'unicode-letters-digits'];
export const DISPLAY_MAX = 32;

/** Rules that take part in checks and suggestions; others count as no rules. */
export function usableRules(rules: NameRules | null | undefined): UsableRules | null {
  if (!rules || rules.minLength > rules.maxLength || !CHARSETS.includes(rules.charset)) return null;
  return rules as UsableRules;
}

const SEPARATOR_OR_SPACE = /[\p{Z}\s]/u;
const DROPPED = /[\p{Cc}\p{Cf}\p{Co}\p{Cn}\p{Cs}]/u;
const MARK = /\p{M}/u;

/** NFC, separators as spaces, no control or unassigned characters, no stray marks or spaces. */
export function sanitizeGameName(text: string): string {
  let out = '';
  let marks = 0;
  let prev: 'start' | 'space' | 'other' = 'start';
  for (const raw of text.normalize('NFC')) {
    const ch = SEPARATOR_OR_SPACE.test(raw) ? ' ' : raw;
    if (ch !== ' ' && DROPPED.test(ch)) continue;
    if (MARK.test(ch)) {
      if (prev !== 'other' || marks >= 2) continue;
      marks++;
      out += ch;
      continue;
    }
    marks = 0;
    if (ch === ' ') {
      if (prev !== 'other') continue;
      prev = 'space';
    } else prev = 'other';
    out += ch;
  }
  return out.replace(/ +$/u, '');
}

const cut = (text: string, n: number) => [...text].slice(0, n).join('').replace(/ +$/u, '');
const stripAccents = (text: string) => text.normalize('NFD').replace(/\p{M}/gu, '');

/** The shown form of a name: cleaned, cut to 32 code points. */
export function displayGameName(name: string): string {
  return cut(sanitizeGameName(name), DISPLAY_MAX);
}

/** A suggestion from the display name under the game's rules; may be short or empty, never padded. */
export function suggestGameName(displayName: string, rules: UsableRules | null): string {
  const clean = sanitizeGameName(displayName);
  if (!rules) return cut(clean, DISPLAY_MAX);
  let s: string;
  if (rules.charset === 'ascii-alphanumeric') s = stripAccents(clean).replace(/[^A-Za-z0-9]/g, '');
  else if (rules.charset === 'ascii-alphanumeric-underscore') s = stripAccents(clean).replace(/[ -]/g, '_').replace(/[^A-Za-z0-9_]/g, '');
  else s = sanitizeGameName(clean.replace(/[^\p{L}\p{M}\p{N}]/gu, ''));
  return cut(s, Math.min(rules.maxLength, DISPLAY_MAX));
}

export type LocalProblem = { kind: 'length'; min: number; max: number } | { kind: 'charset'; charset: Charset } | null;

const ALLOWED: Record<Charset, RegExp> = {
  'ascii-alphanumeric': /^[A-Za-z0-9]*$/,
  'ascii-alphanumeric-underscore': /^[A-Za-z0-9_]*$/,
  'unicode-letters-digits': /^[\p{L}\p{M}\p{N}]*$/u,
};

/** The problem of a typed name under usable rules; none for an empty value or without rules. */
export function checkGameNameLocally(value: string, rules: UsableRules | null): LocalProblem {
  if (!rules || value === '') return null;
  const nfc = value.normalize('NFC');
  const n = [...nfc].length;
  if (n < rules.minLength || n > rules.maxLength) return { kind: 'length', min: rules.minLength, max: rules.maxLength };
  if (!ALLOWED[rules.charset].test(nfc)) return { kind: 'charset', charset: rules.charset };
  return null;
}
