import { NOT_HOSTED } from '../../shared/api/call';
import { error_text, service_error_message } from '../../shared/errors/messages';

type Rec = Record<string, unknown>;
const asRecord = (v: unknown): Rec | null => (typeof v === 'object' && v !== null && !Array.isArray(v) ? (v as Rec) : null);

/** The code of an account failure: a service error record's `code`, else null. */
export function errorCode(error: unknown): string | null {
  const code = asRecord(error)?.code;
  return typeof code === 'string' ? code : null;
}

export function errorStatus(error: unknown): number | null {
  const status = asRecord(error)?.status;
  return typeof status === 'number' ? status : null;
}

/** The `retryAfter` detail in whole seconds, when it is a finite number above 0. */
export function retryAfterSecs(error: unknown): number | null {
  const v = asRecord(asRecord(error)?.details)?.retryAfter;
  return typeof v === 'number' && Number.isFinite(v) && v > 0 ? Math.floor(v) : null;
}

/**
 * The command channel saying the account commands are not there (not hosted, or a core built
 * without them): there is then no saved session to restore.
 */
export function isMissingCommand(error: unknown): boolean {
  return error === NOT_HOSTED || (typeof error === 'string' && /^Command \S+ not (found|allowed by ACL)$/.test(error));
}

const NO_AUTO_RETRY: ReadonlySet<string> = new Set(['CLIENT_STORE', 'CLIENT_BAD_RESPONSE', 'CLIENT_INTERNAL', 'CLIENT_INVALID_INPUT']);
const BASE_DELAYS_MS = [5000, 10_000, 20_000, 40_000];
const LATER_DELAY_MS = 60_000;
const RATE_LIMIT_DEFAULT_MS = 60_000;
const MAX_DELAY_MS = 900_000;

/** Delay before the n-th silent restore (n from 0), or null when the error is not worth retrying. */
export function restoreRetryDelay(error: unknown, n: number): number | null {
  const code = errorCode(error);
  if (code !== null && NO_AUTO_RETRY.has(code)) return null;
  const base = BASE_DELAYS_MS[n] ?? LATER_DELAY_MS;
  if (!isRateLimited(error)) return base;
  const after = retryAfterSecs(error);
  const wait = after !== null ? after * 1000 : RATE_LIMIT_DEFAULT_MS;
  return Math.min(Math.max(base, wait), MAX_DELAY_MS);
}

/** A refusal for too many requests: its code says so, or the service answered 429. */
export function isRateLimited(error: unknown): boolean {
  const code = errorCode(error);
  return code === 'RATE_LIMITED' || code === 'AUTH_RATE_LIMITED' || errorStatus(error) === 429;
}

/** One translated sentence for an account failure. */
export function accountErrorText(error: unknown): string {
  return typeof error === 'object' && error !== null && typeof (error as { code?: unknown }).code === 'string'
    ? service_error_message(error)
    : error_text(error);
}
