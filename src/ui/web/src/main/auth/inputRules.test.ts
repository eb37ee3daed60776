import { describe, expect, it } from 'vitest';
import { codeDigits, factorField, isCompleteCode, isEmail, passwordProblem } from './inputRules';
import { rateLimitCooldown } from './useResendCooldown';
import { firstMethod } from './MfaScreen';

describe('the input rules', () => {
  it.each([
    ['12 34-56', '123456'],
    ['a1b2c3d4e5f6g7', '123456'],
    [' 246810 ', '246810'],
    ['１２３', ''],
    ['98', '98'],
  ])('a code field keeps the digits of %j: %j', (typed, kept) => {
    expect(codeDigits(typed)).toBe(kept);
  });

  it('a code is complete at exactly six digits', () => {
    expect(isCompleteCode('123456')).toBe(true);
    expect(isCompleteCode('12345')).toBe(false);
  });

  it.each([
    ['player@example.org', true],
    ['p.l+ayer@mail.example.co', true],
    ['a@b.c', true],
    ['a@b', false],
    ['@b.c', false],
    ['a@@b.c', false],
    ['a b@c.d', false],
    [' a@b.c', false],
    ['a@b.c ', false],
    ['a@b.', false],
    ['a@b\u00a0c.d', false],
  ])('e-mail %j passes: %s', (email, ok) => expect(isEmail(email)).toBe(ok));

  it.each([
    ['1234567', '1234567', 'error.auth.passwordShort'],
    ['12345678', '12345678', null],
    ['x'.repeat(128), 'x'.repeat(128), null],
    ['x'.repeat(129), 'x'.repeat(129), 'error.auth.passwordLong'],
    ['🙂'.repeat(4), '🙂'.repeat(4), null],
    ['🙂'.repeat(8), '🙂'.repeat(8), null],
    ['🙂'.repeat(128), '🙂'.repeat(128), null],
    ['🙂'.repeat(129), '🙂'.repeat(129), 'error.auth.passwordLong'],
    ['12345678', '12345679', 'error.auth.passwordMismatch'],
    ['short', 'other', 'error.auth.passwordShort'],
  ])('new password of %i units', (password, confirmation, problem) => {
    expect(passwordProblem(password, confirmation)).toBe(problem);
  });

  it('an authenticator or recovery field keeps 32 characters', () => {
    expect(factorField('x'.repeat(40))).toHaveLength(32);
  });

  it('the rate-limit cooldown doubles from 30 s, within retry-after and 900 s', () => {
    const limited = (retryAfter?: unknown) => ({ code: 'RATE_LIMITED', details: retryAfter === undefined ? {} : { retryAfter } });
    expect([0, 1, 2, 3].map((k) => rateLimitCooldown(limited(120), k))).toEqual([30, 60, 120, 120]);
    expect(rateLimitCooldown(limited(), 10)).toBe(900);
    expect(rateLimitCooldown(limited(), 40)).toBe(900);
    expect(rateLimitCooldown(limited(5.9), 3)).toBe(5);
    expect(rateLimitCooldown(limited(0), 0)).toBe(1);
    expect(rateLimitCooldown(limited('soon'), 0)).toBe(30);
  });

  it.each([
    [['totp', 'recovery_code'], 'totp'],
    [['recovery_code'], 'recovery_code'],
    [[], 'totp'],
    [['webauthn'], 'totp'],
  ])('two-step methods %j start with %s', (methods, first) => expect(firstMethod(methods)).toBe(first));
});
