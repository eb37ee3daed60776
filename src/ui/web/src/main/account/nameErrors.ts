import { errorCode } from '../auth/accountErrors';
import { accountErrorText } from '../auth/accountErrors';
import { NAME_RULES, type NameRule } from './displayName';

type Translate = (key: string, params?: Record<string, string | number>) => string;
type FormatDate = (v: Date, o?: Intl.DateTimeFormatOptions) => string;

const details = (e: unknown): Record<string, unknown> => {
  const d = (e as { details?: unknown } | null)?.details;
  return typeof d === 'object' && d !== null ? (d as Record<string, unknown>) : {};
};

/** The sentence for a failed name change: its rule, its cooldown date, or the account text. */
export function displayNameErrorText(e: unknown, t: Translate, formatDate: FormatDate): string {
  const code = errorCode(e);
  const d = details(e);
  if (code === 'DISPLAY_NAME_INVALID' && NAME_RULES.includes(d.rule as NameRule)) {
    return t(`account.name.error.rule.${d.rule as NameRule}`);
  }
  if (code === 'DISPLAY_NAME_CHANGE_COOLDOWN' && typeof d.until === 'string') {
    const until = new Date(d.until);
    if (!Number.isNaN(until.getTime())) return t('account.name.error.cooldown', { date: formatDate(until, { dateStyle: 'medium' }) });
  }
  return accountErrorText(e);
}
