// The display-name rules the interface checks before any call (the core and the service check again).

export const NAME_MIN = 3;
export const NAME_MAX = 20;
export const NAME_INPUT_MAX = 40;
export const NAME_CHECK_DELAY_MS = 450;
export const NAME_HOLD_MAX_S = 900;

export type NameRule = 'length' | 'characters' | 'separators' | 'script';
export const NAME_RULES: readonly NameRule[] = ['length', 'characters', 'separators', 'script'];

const SEPARATORS = new Set([' ', '_', '.', '-']);
const LATIN = /^\p{Script=Latin}$/u;
const LETTER = /^\p{L}$/u;
const ASCII_DIGIT = /^[0-9]$/;

/** The first rule the name breaks, or null. */
export function displayNameProblem(text: string): NameRule | null {
  const chars = [...text.normalize('NFKC')];
  if (chars.length < NAME_MIN || chars.length > NAME_MAX) return 'length';
  let otherScript = false;
  for (const c of chars) {
    if (SEPARATORS.has(c) || ASCII_DIGIT.test(c) || LATIN.test(c)) continue;
    if (LETTER.test(c)) {
      otherScript = true;
      continue;
    }
    return 'characters';
  }
  if (otherScript) return 'script';
  const sep = (c: string | undefined) => c !== undefined && SEPARATORS.has(c);
  if (sep(chars[0]) || sep(chars[chars.length - 1])) return 'separators';
  for (let i = 1; i < chars.length; i++) if (sep(chars[i]) && sep(chars[i - 1])) return 'separators';
  return null;
}

/** The moment the next name change is allowed, when it lies in the future; else null. */
export function nameCooldownUntil(availableAt: unknown, now = Date.now()): Date | null {
  if (typeof availableAt !== 'string') return null;
  const at = new Date(availableAt);
  return Number.isNaN(at.getTime()) || at.getTime() <= now ? null : at;
}
