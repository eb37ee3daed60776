import type { CallFailure } from '../../../shared/api/callFailure';
import { hasKey } from '../../../shared/i18n/translate';
import type { Params } from '../../../shared/i18n/translate';

export type Translate = (key: string, params?: Params) => string;
export type FormatWhole = (value: number) => string;

/** The named values a failure's text takes, with the defaults of a record that lacks them. */
function valuesOf(failure: CallFailure, formatNumber: FormatWhole): Params {
  const d = failure.details ?? {};
  switch (failure.code) {
    case 'RATE_LIMITED':
      return { seconds: failure.retryAfterSecs ?? 60 };
    case 'DONATION_CAP_REACHED':
      return { used: formatNumber(d.usedCredits ?? 0), cap: formatNumber(d.capCredits ?? 2000) };
    case 'INSUFFICIENT_CREDITS':
      return { balance: formatNumber(d.balanceCredits ?? 0) };
    case 'TOO_MANY_OPEN_CHARGES':
      return { max: formatNumber(d.max ?? 10) };
    default:
      return {};
  }
}

/**
 * The text of a failed store call in the current language: the code's own text when the table has
 * one, else the service-unavailable text for a server failure and the generic text otherwise.
 */
export function payErrorText(translate: Translate, failure: CallFailure, formatNumber: FormatWhole): string {
  const key = `wallet.error.${failure.code}`;
  if (hasKey(key)) return translate(key, valuesOf(failure, formatNumber));
  return translate(failure.status >= 500 ? 'wallet.error.PAY_UNAVAILABLE' : 'wallet.error.generic');
}
