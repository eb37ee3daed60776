import { getBridge } from '../bridge/bridge';
import { BRAND_PARAM_NAMES } from '../i18n/brand';
import { currentLocale } from '../i18n/languageState';
import type { Locale } from '../i18n/languages';
import { hasKey, sourceText, translateIn } from '../i18n/translate';
import { CoreErrorTable, REPAIR_CODES } from './coreErrorTable';

export const GENERIC_KEY = 'error.genericRetry';
const MESSAGE_CUT = 400;

export interface CoreError {
  code: string;
  params: Record<string, string>;
}

const CODED = /^(CORE_[A-Z0-9_]+)(?: (\{.*\}))?$/s;

/** The code and text parameters of a coded error text known to the table, or null. */
export function parse_core_error(value: unknown): CoreError | null {
  if (typeof value !== 'string') return null;
  const m = CODED.exec(value.trim());
  if (!m || !m[1] || !CoreErrorTable.has(m[1])) return null;
  const params: Record<string, string> = {};
  if (m[2] !== undefined) {
    let details: unknown;
    try {
      details = JSON.parse(m[2]);
    } catch {
      return null;
    }
    if (typeof details !== 'object' || details === null || Array.isArray(details)) return null;
    for (const [k, v] of Object.entries(details)) if (typeof v === 'string') params[k] = v;
  }
  return { code: m[1], params };
}

const generic = (locale: Locale = currentLocale()) => translateIn(locale, 'launcher', GENERIC_KEY);

function placeholders(englishText: string): string[] {
  const names = new Set<string>();
  for (const m of englishText.matchAll(/\{(\w+)[,}]/g)) if (m[1] && !BRAND_PARAM_NAMES.has(m[1])) names.add(m[1]);
  return [...names];
}

const UNTIL = /^(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}) UTC$/;
const DAY = /^(\d{4})-(\d{2})-(\d{2})$/;

function shownUntil(raw: string, locale: Locale): string {
  const m = UNTIL.exec(raw.trim());
  if (!m) return raw;
  const [, y, mo, d, h, mi] = m.map(Number) as [number, number, number, number, number, number];
  const date = new Date(Date.UTC(y, mo - 1, d, h, mi));
  if (Number.isNaN(date.getTime()) || date.getUTCDate() !== d || h > 23 || mi > 59) return raw;
  try {
    return new Intl.DateTimeFormat(locale, { dateStyle: 'long', timeStyle: 'short' }).format(date);
  } catch {
    return raw;
  }
}

function shownDay(raw: string, locale: Locale): string {
  const m = DAY.exec(raw.trim());
  if (!m) return raw;
  const [, y, mo, d] = m.map(Number) as [number, number, number, number];
  const date = new Date(Date.UTC(y, mo - 1, d));
  if (Number.isNaN(date.getTime()) || date.getUTCDate() !== d) return raw;
  try {
    return new Intl.DateTimeFormat(locale, { dateStyle: 'long', timeZone: 'UTC' }).format(date);
  } catch {
    return raw;
  }
}

export type SystemName = 'windows' | 'macos' | 'linux' | 'other';

/**
 * The system the launcher runs on, for texts that name its users, its menus or its settings: as
 * the core says it through the bridge (a browser that shows the page may run elsewhere, as under
 * Wine), else as the browser says it.
 */
export function systemName(
  nav: Pick<Navigator, 'userAgent' | 'platform'> = navigator,
  bridge: { system?: unknown } | undefined = getBridge(),
): SystemName {
  const told = bridge?.system;
  if (told === 'windows' || told === 'macos' || told === 'linux') return told;
  const text = `${nav.platform} ${nav.userAgent}`;
  if (/Win/.test(text)) return 'windows';
  if (/Mac/.test(text)) return 'macos';
  if (/Linux/.test(text)) return 'linux';
  return 'other';
}

function codedMessage(err: CoreError, locale: Locale): string {
  const key = CoreErrorTable.get(err.code)!;
  const values: Record<string, string> = {};
  for (const name of placeholders(sourceText(key, 'launcher', 'en') ?? '')) values[name] = name === 'system' ? systemName() : '';
  for (const [name, raw] of Object.entries(err.params)) {
    if (name === 'until') values[name] = shownUntil(raw, locale);
    else if (name === 'day') values[name] = shownDay(raw, locale);
    else if (name === 'fallback' || name === 'reason') {
      const inner = parse_core_error(raw);
      values[name] = inner ? codedMessage(inner, locale) : raw;
    } else values[name] = raw;
  }
  const text = translateIn(locale, 'launcher', key, values);
  // A value that ends a sentence with its own stop (a date written "… 2027 г.") takes the place of
  // the sentence's stop, so none is written twice.
  let out = text;
  for (const value of Object.values(values)) if (value.endsWith('.')) out = out.split(`${value}.`).join(value);
  return out;
}

/** Texts of the framework itself that a call may end with, each with the key that tells it. */
const FRAMEWORK_TEXTS: ReadonlyMap<string, string> = new Map([
  // The window of a call still in flight went away (its tab stays, and shows this).
  ['the window is gone', 'error.windowGone'],
]);

/** The sentence for whatever a core command rejected with. */
export function core_error_message(value: unknown, locale: Locale = currentLocale()): string {
  const coded = parse_core_error(value);
  if (coded) return codedMessage(coded, locale);
  const framework = typeof value === 'string' ? FRAMEWORK_TEXTS.get(value) : undefined;
  if (framework) return translateIn(locale, 'launcher', framework);
  if (typeof value === 'string' && hasKey(`error.${value.trim()}`, 'errors', locale)) {
    return translateIn(locale, 'errors', `error.${value.trim()}`);
  }
  return generic(locale);
}

const messageOf = (value: unknown): string | null =>
  typeof value === 'object' && value !== null && typeof (value as { message?: unknown }).message === 'string'
    ? (value as { message: string }).message
    : null;

/**
 * The one sentence for whatever a failed call left: a rejection's text through the code table, a
 * thrown error's message cleaned of addresses, paths and system wording (and kept short), anything
 * else the generic text.
 */
export function error_text(value: unknown): string {
  if (typeof value === 'string') return core_error_message(value);
  const message = messageOf(value);
  if (message) return clean_error_text(message).slice(0, MESSAGE_CUT);
  return generic();
}

// Punctuation that closes the sentence around an address rather than belonging to it.
const AFTER_ADDRESS = /[)\]}>.,;:!?'"]+$/;

const CLEANING: ReadonlyArray<[RegExp, string | null]> = [
  [/https?:\/\/\S+/gi, 'sanitize.updateServer'],
  // A drive path at a word start, up to white space or a comma; upper-case drive letters only.
  [/\b[A-Z]:\\[^\s,]*/g, 'sanitize.gameFile'],
  [/\(os error \d+\)/gi, null],
  [/error sending request for url/gi, null],
  [/CreateProcess error \d+/gi, 'sanitize.error'],
  [/\bdns error\b/gi, 'sanitize.networkError'],
  [/\b(?:connection refused|connection reset|no route to host)\b/gi, 'sanitize.connectionIssue'],
  [/\bconnect ETIMEDOUT\b/gi, 'sanitize.connectionTimeout'],
  // The longest stretch from the handshake wording to a final "failed".
  [/\btls handshake\b.*\bfailed\b/gi, 'sanitize.secureConnection'],
  [/^\s*(?:error|warning|info)\s*[:-]\s*/i, null],
];

/** A free-form failure message with addresses, paths and system noise replaced by plain words. */
export function clean_error_text(message: string): string {
  if (!message || message.trim() === '') return generic();
  if (parse_core_error(message)) return core_error_message(message);
  const locale = currentLocale();
  let text = message.trim();
  for (const [pattern, key] of CLEANING) {
    const replacement = key ? translateIn(locale, 'launcher', key) : '';
    text = text.replace(pattern, (found) => {
      // An address in brackets or before a colon keeps the bracket and the colon outside it.
      const tail = key === 'sanitize.updateServer' ? (AFTER_ADDRESS.exec(found)?.[0] ?? '') : '';
      return replacement + tail;
    });
  }
  text = text.replace(/\s{2,}/g, ' ').trim();
  return text === '' || text === ':' || text === '-' ? generic(locale) : text;
}

export function status_error_code(status: unknown): string {
  if (typeof status !== 'number') return 'INTERNAL';
  if (status === 429) return 'RATE_LIMITED';
  if (status === 404) return 'NOT_FOUND';
  if (status === 503) return 'SERVICE_UNAVAILABLE';
  if (status === 401) return 'AUTH_UNAUTHORIZED';
  if (status >= 400 && status <= 499) return 'VALIDATION_FAILED';
  return 'INTERNAL';
}

export function service_error_text(code: string, status: unknown, locale: Locale = currentLocale()): string {
  const key = `error.${code}`;
  if (hasKey(key, 'errors', locale)) return translateIn(locale, 'errors', key);
  return translateIn(locale, 'errors', `error.${status_error_code(status)}`);
}

/** The sentence for a service error record of the account layer. */
export function service_error_message(record: unknown, locale: Locale = currentLocale()): string {
  const r = typeof record === 'object' && record !== null ? (record as Record<string, unknown>) : {};
  if (typeof r.code !== 'string') return generic(locale);
  const { code, status } = r;
  if (code.startsWith('CLIENT_') || code === 'GRAVEWIND_LAUNCH_UNAVAILABLE') {
    const key = `auth.clientError.${code}`;
    return hasKey(key, 'launcher', locale) ? translateIn(locale, 'launcher', key) : generic(locale);
  }
  if (code === 'NOT_FOUND' && status === 404) return translateIn(locale, 'launcher', 'auth.clientError.ENDPOINT_UNAVAILABLE');
  return service_error_text(code, status, locale);
}

export function offers_repair(value: unknown): boolean {
  const coded = parse_core_error(value);
  return coded !== null && REPAIR_CODES.has(coded.code);
}

export function is_captcha_required(record: unknown): boolean {
  return typeof record === 'object' && record !== null && (record as { code?: unknown }).code === 'AUTH_CAPTCHA_REQUIRED';
}
