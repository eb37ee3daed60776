import type { Locale } from '../../shared/i18n/languages';
import { formatNumber } from '../../shared/i18n/t';

/**
 * A byte count in decimal units: two fraction digits in GB, at most one in MB, none in KB, the
 * number in the interface language's format.
 */
export function byteSizeText(bytes: number, locale?: Locale): string {
  const n = Number.isFinite(bytes) ? bytes : 0;
  const [kb, mb, gb] = (locale && UNITS[locale]) ?? LATIN_UNITS;
  if (n >= 1e9) return `${formatNumber(n / 1e9, locale, { minimumFractionDigits: 2, maximumFractionDigits: 2 })} ${gb}`;
  if (n >= 1e6) return `${formatNumber(n / 1e6, locale, { maximumFractionDigits: 1 })} ${mb}`;
  return `${formatNumber(Math.max(n, 0) / 1000, locale, { maximumFractionDigits: 0 })} ${kb}`;
}

const LATIN_UNITS = ['KB', 'MB', 'GB'] as const;
// Languages that write the units in their own script.
const UNITS: Partial<Record<Locale, readonly [string, string, string]>> = { ru: ['КБ', 'МБ', 'ГБ'] };
