import { IntlMessageFormat } from 'intl-messageformat';
import { brandParams } from './brand';
import type { Locale } from './languages';
import { tableOf, type Namespace } from './tables';

export type Params = Record<string, string | number | null | undefined>;

// By language and key; the source is kept, since a key shown in English while its language's
// table was still loading is compiled again from that table's text.
const compiled = new Map<string, { source: string; format: IntlMessageFormat }>();

function formatter(locale: Locale, ns: Namespace, key: string, source: string): IntlMessageFormat {
  const id = `${locale}\u0000${ns}\u0000${key}`;
  let f = compiled.get(id);
  if (!f || f.source !== source) {
    f = { source, format: new IntlMessageFormat(source, locale, undefined, { ignoreTag: true }) };
    compiled.set(id, f);
  }
  return f.format;
}

// Text with no argument and no quoting formats to itself. Most texts are such; parsing each of
// them kept the message parser busy at every start.
const SYNTAX = /[{}]|'['<>]/;
export const isPlainText = (source: string): boolean => !SYNTAX.test(source);

export function hasKey(key: string, ns: Namespace = 'launcher', locale: Locale = 'en'): boolean {
  const own = tableOf(locale)?.[ns];
  return (own !== undefined && Object.hasOwn(own, key)) || Object.hasOwn(tableOf('en')![ns], key);
}

/**
 * The source text of a key in a language, falling back to English (also while the language's
 * table is loading); null when no table has it.
 */
export function sourceText(key: string, ns: Namespace, locale: Locale): string | null {
  const own = tableOf(locale)?.[ns];
  if (own !== undefined && Object.hasOwn(own, key)) return own[key] ?? null;
  const en = tableOf('en')![ns];
  return Object.hasOwn(en, key) ? (en[key] ?? null) : null;
}

/**
 * The text of a key with the brand names and the given parameters; the key itself when no table
 * holds it or formatting fails for any reason.
 */
export function translateIn(locale: Locale, ns: Namespace, key: string, params?: Params): string {
  const source = sourceText(key, ns, locale);
  if (source === null) return key;
  if (isPlainText(source)) return source;
  try {
    const values: Record<string, string | number> = { ...brandParams(locale) };
    if (params) for (const [k, v] of Object.entries(params)) values[k] = v ?? '';
    const out = formatter(locale, ns, key, source).format(values);
    return typeof out === 'string' ? out : String(out);
  } catch {
    return key;
  }
}
