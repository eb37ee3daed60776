// Pure shape tests of replies: each answers true or false and never throws or changes the value.
export type Check = (v: unknown) => boolean;

export const isObject = (v: unknown): v is Record<string, unknown> =>
  typeof v === 'object' && v !== null && !Array.isArray(v);

/** A text of 1 to n UTF-16 code units. */
export const text =
  (n: number): Check =>
  (v) =>
    typeof v === 'string' && v.length >= 1 && v.length <= n;

export const optionalText = (n: number): Check => {
  const t = text(n);
  return (v) => v === undefined || t(v);
};

export const absentOr =
  (c: Check): Check =>
  (v) =>
    v === undefined || c(v);

export const nullOr =
  (c: Check): Check =>
  (v) =>
    v === null || c(v);

export const count: Check = (v) => Number.isSafeInteger(v) && (v as number) >= 0;
export const safeInteger: Check = (v) => Number.isSafeInteger(v);
export const countBetween =
  (lo: number, hi: number): Check =>
  (v) =>
    count(v) && (v as number) >= lo && (v as number) <= hi;
export const integerBetween =
  (lo: number, hi: number): Check =>
  (v) =>
    Number.isSafeInteger(v) && (v as number) >= lo && (v as number) <= hi;
export const boolean: Check = (v) => typeof v === 'boolean';
export const string: Check = (v) => typeof v === 'string';
export const literal =
  (x: unknown): Check =>
  (v) =>
    v === x;

export const oneOf = (...words: readonly string[]): Check => {
  const set = new Set(words);
  return (v) => typeof v === 'string' && set.has(v);
};

export const listOf =
  (c: Check, max = Infinity): Check =>
  (v) =>
    Array.isArray(v) && v.length <= max && v.every((e) => c(e));

export const matches =
  (re: RegExp): Check =>
  (v) =>
    typeof v === 'string' && re.test(v);

/** An object whose named fields pass their checks; fields not named are allowed. */
export function record(fields: Record<string, Check>, ...also: Check[]): Check {
  const entries = Object.entries(fields);
  return (v) => isObject(v) && entries.every(([k, c]) => c(v[k])) && also.every((c) => c(v));
}
