import { describe, expect, it } from 'vitest';
import { restoreRetryDelay } from './accountErrors';
import { gateScreen } from './gateScreen';

describe('the gate decision', () => {
  it.each([
    ['checking', [], false, 'status'],
    ['restoreFailed', [], false, 'restoreFailed'],
    ['mfa', [], false, 'mfa'],
    ['linkConfirm', [], false, 'linkConfirm'],
    ['oauthConsent', [], false, 'oauthConsent'],
    ['emailCode', [], true, 'emailCode'],
    ['passwordReset', [], false, 'passwordReset'],
    ['signedIn', ['unproven_email', 'consent_outdated'], false, 'consent'],
    ['signedIn', ['unproven_email'], false, 'emailProof'],
    ['signedIn', ['something_new'], false, 'actionNeeded'],
    ['signedIn', [], false, 'shell'],
    ['signedOut', [], true, 'register'],
    ['signedOut', [], false, 'signIn'],
  ] as const)('%s with %j (create account %s) shows %s', (status, restrictions, create, screen) => {
    expect(gateScreen(status, restrictions, create)).toBe(screen);
  });
});

describe('the silent restore schedule', () => {
  const err = (code: string, extra: object = {}) => ({ code, ...extra });
  it('backs off 5, 10, 20, 40, then 60 s', () => {
    expect([0, 1, 2, 3, 4, 9].map((n) => restoreRetryDelay(err('CLIENT_NETWORK'), n))).toEqual([5000, 10_000, 20_000, 40_000, 60_000, 60_000]);
  });
  it.each(['CLIENT_STORE', 'CLIENT_BAD_RESPONSE', 'CLIENT_INTERNAL', 'CLIENT_INVALID_INPUT'])('never retries %s by itself', (code) => {
    expect(restoreRetryDelay(err(code), 0)).toBeNull();
  });
  it.each([
    [err('AUTH_RATE_LIMITED', { details: { retryAfter: 1200 } }), 0, 900_000],
    [err('RATE_LIMITED', { details: { retryAfter: 12.9 } }), 0, 12_000],
    [err('RATE_LIMITED', { details: { retryAfter: 2 } }), 3, 40_000],
    [err('SOMETHING', { status: 429 }), 0, 60_000],
    [err('RATE_LIMITED', { details: { retryAfter: -5 } }), 0, 60_000],
    [err('RATE_LIMITED', { details: { retryAfter: 'soon' } }), 0, 60_000],
  ])('a rate limit waits at least its retry-after, at most 900 s (%j, n=%i)', (error, n, delay) => {
    expect(restoreRetryDelay(error, n)).toBe(delay);
  });
});
