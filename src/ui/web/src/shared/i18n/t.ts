import { currentLocale } from './languageState';
import { translateIn, type Params } from './translate';
import type { Namespace } from './tables';
import type { Locale } from './languages';

/** A key of the "launcher" namespace in the current language. */
export function translate(key: string, params?: Params): string {
  return translateIn(currentLocale(), 'launcher', key, params);
}

export function translateNs(ns: Namespace, key: string, params?: Params, locale: Locale = currentLocale()): string {
  return translateIn(locale, ns, key, params);
}

export function formatNumber(value: number, locale: Locale = currentLocale(), options?: Intl.NumberFormatOptions): string {
  try {
    return new Intl.NumberFormat(locale, options).format(value);
  } catch {
    return String(value);
  }
}

export function formatDate(
  value: Date | string | number,
  options?: Intl.DateTimeFormatOptions,
  locale: Locale = currentLocale(),
): string {
  const date = value instanceof Date ? value : new Date(value);
  if (Number.isNaN(date.getTime())) return '';
  try {
    return new Intl.DateTimeFormat(locale, options).format(date);
  } catch {
    return date.toISOString();
  }
}
