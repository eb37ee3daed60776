import { IntlMessageFormat } from 'intl-messageformat';
import { brandParams } from './brand';
import type { Locale } from './languages';
import { TABLES, type Namespace } from './tables';

export type Params = Record<string, string | number | null | undefined>;

const compiled = new Map<string, IntlMessageFormat>();

function formatter(locale: Locale, ns: Namespace, key: string, source: string): IntlMessageFormat {
  const id = `${locale}\u0000${ns}\u0000${key}`;
  let f = compiled.get(id);
  if (!f) {
    f = new IntlMessageFormat(source, locale, undefined, { ignoreTag: true });
    compiled.set(id, f);
  }
  return f;
}

export function hasKey(key: string, ns: Namespace = 'launcher', locale: Locale = 'en'): boolean {
  return Object.hasOwn(TABLES[locale][ns], key) || Object.hasOwn(TABLES.en[ns], key);
}

/** The source text of a key in a language, falling back to English; null when no table has it. */
export function sourceText(key: string, ns: Namespace, locale: Locale): string | null {
  const own = TABLES[locale][ns];
  if (Object.hasOwn(own, key)) return own[key] ?? null;
  const en = TABLES.en[ns];
  return Object.hasOwn(en, key) ? (en[key] ?? null) : null;
}

/**
 * The text of a key with the brand names and the given parameters; the key itself when no table
 * holds it or formatting fails for any reason.
 */
export function translateIn(locale: Locale, ns: Namespace, key: string, params?: Params): string {
  const source = sourceText(key, ns, locale);
  if (source === null) return key;
  try {
    const values: Record<string, string | number> = { ...brandParams(locale) };
    if (params) for (const [k, v] of Object.entries(params)) values[k] = v ?? '';
    const out = formatter(locale, ns, key, source).format(values);
    return typeof out === 'string' ? out : String(out);
  } catch {
    return key;
  }
}
