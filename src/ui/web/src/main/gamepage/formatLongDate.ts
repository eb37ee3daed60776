import type { Locale } from '../../shared/i18n/languages';

/** A timestamp as a long date in the interface locale and the player's zone; null when unreadable. */
export function formatLongDate(value: string | undefined, locale: Locale, timeZone?: string): string | null {
  if (!value) return null;
  const d = new Date(value);
  if (Number.isNaN(d.getTime())) return null;
  try {
    return new Intl.DateTimeFormat(locale, { dateStyle: 'long', ...(timeZone ? { timeZone } : {}) }).format(d);
  } catch {
    return null;
  }
}
