// The input rules the sign-in and account screens share.

export const CODE_LENGTH = 6;
export const FACTOR_CODE_MAX = 32;
export const MINIMUM_AGE = 16;
export const PASSWORD_MIN_UNITS = 8;
export const PASSWORD_MAX_CHARS = 128;

/** A code field keeps only the digits of what was typed or pasted, at most the first six. */
export function codeDigits(typed: string): string {
  return typed.replace(/\D+/g, '').slice(0, CODE_LENGTH);
}

export const isCompleteCode = (code: string): boolean => /^\d{6}$/.test(code);

/** An authenticator or recovery code field keeps at most 32 characters. */
export const factorField = (typed: string): string => [...typed].slice(0, FACTOR_CODE_MAX).join('');

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/u;
export const isEmail = (text: string): boolean => EMAIL.test(text);

/** The text key of the first rule a new password breaks, or null. */
export function passwordProblem(password: string, confirmation: string): string | null {
  if (password.length < PASSWORD_MIN_UNITS) return 'error.auth.passwordShort';
  if ([...password].length > PASSWORD_MAX_CHARS) return 'error.auth.passwordLong';
  if (password !== confirmation) return 'error.auth.passwordMismatch';
  return null;
}
