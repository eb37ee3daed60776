import { service_error_message } from '../../shared/errors/messages';
import type { Params } from '../../shared/i18n/translate';

type Rec = Record<string, unknown>;

/** The text of a failed library add or remove. */
export function libraryErrorText(error: unknown, t: (key: string, params?: Params) => string): string {
  const r = typeof error === 'object' && error !== null ? (error as Rec) : {};
  if (r.code === 'AUTH_REAUTH_REQUIRED') return t('library.error.reauth');
  if (r.code === 'NOT_FOUND' || r.status === 404) return t('library.error.unavailable');
  return service_error_message(error);
}
