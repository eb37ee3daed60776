// Display formats of the store in the interface's language.

/**
 * Centavos as Brazilian reais with exactly two decimals, written as the card window writes them
 * (the core's money text), so one charge reads the same in both windows: "R$ ", the reais grouped
 * in threes ("," in English, "." otherwise), the decimal separator ("." in English, ","
 * otherwise) and the two digits of the centavos. A negative amount keeps its sign in front.
 */
export function formatMoney(cents: number, locale: string): string {
  const value = Number.isFinite(cents) ? Math.trunc(cents) : 0;
  const english = locale === 'en';
  const size = Math.abs(value);
  const reais = String(Math.floor(size / 100)).replace(/\B(?=(\d{3})+(?!\d))/g, english ? ',' : '.');
  const centavos = String(size % 100).padStart(2, '0');
  return `${value < 0 ? '-' : ''}R$ ${reais}${english ? '.' : ','}${centavos}`;
}

/** A whole number without decimals. */
export function formatWhole(value: number, locale: string): string {
  try {
    return new Intl.NumberFormat(locale, { maximumFractionDigits: 0 }).format(value);
  } catch {
    return String(value);
  }
}

/**
 * A USDT amount text ("12.500000") with up to six decimals. The whole part is formatted as a big
 * integer so twelve digits keep their precision; a text of another form is shown as received.
 */
export function formatUsdt(amount: string, locale: string): string {
  const m = /^(0|[1-9][0-9]{0,11})\.([0-9]{6})$/.exec(amount);
  if (!m) return amount;
  try {
    const whole = new Intl.NumberFormat(locale).format(BigInt(m[1]!));
    const fraction = m[2]!.replace(/0+$/, '');
    if (!fraction) return whole;
    const decimal = new Intl.NumberFormat(locale).formatToParts(1.5).find((p) => p.type === 'decimal')?.value ?? '.';
    return whole + decimal + fraction;
  } catch {
    return amount;
  }
}

/** Seconds as minutes, ":" and two-digit seconds. */
export function formatCountdown(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

/** The pill's count: a dash for a balance that is unknown, not a number or negative. */
export function pillCount(balance: number | null | undefined, locale: string): string {
  if (typeof balance !== 'number' || !Number.isFinite(balance) || balance < 0) return '—';
  return formatWhole(balance, locale);
}

/**
 * What the credits of a package are worth: its amount less its fee. Credits and fee are meant to
 * add up to the amount; where the service says otherwise, the charged amount is what counts.
 */
export const netCents = (p: { amountCents: number; feeCents: number }): number => Math.max(0, p.amountCents - p.feeCents);

export const DATE_TIME: Intl.DateTimeFormatOptions = { dateStyle: 'medium', timeStyle: 'short' };
export const LONG_DATE: Intl.DateTimeFormatOptions = { dateStyle: 'long' };
