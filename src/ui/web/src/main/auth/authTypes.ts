export type AuthStatus =
  | 'checking'
  | 'restoreFailed'
  | 'signedOut'
  | 'signedIn'
  | 'mfa'
  | 'linkConfirm'
  | 'oauthConsent'
  | 'emailCode'
  | 'passwordReset';

/** The signed-in account as the core summarises it; every field but the id is read defensively. */
export interface AccountView {
  accountId: string;
  email?: string | null;
  emailVerified?: boolean;
  emailVerifiedVia?: string | null;
  displayName?: string | null;
  displayNameAssigned?: boolean;
  displayNameChangeAvailableAt?: string | null;
  locale?: string | null;
  mfaEnabled?: boolean;
  hasPassword?: boolean;
  pendingEmail?: string | null;
  identities?: unknown;
  createdAt?: string | null;
  [key: string]: unknown;
}

/** The versions of the Terms of Use and the Privacy Policy, as published and as accepted. */
export interface ConsentInput {
  termsVersion: string;
  privacyVersion: string;
}

export interface SessionResult {
  account: AccountView;
  restrictions: string[];
}

export interface PendingLink {
  provider: string;
  methods: string[];
  mfaRequired: boolean;
  emailMasked: string | null;
}

export interface AuthState {
  status: AuthStatus;
  account: AccountView | null;
  restrictions: string[];
  authError: string | null;
  notice: string | null;
  prefillEmail: string | null;
  accountCheckedAt: number | null;
  accountRefreshing: boolean;
  accountRefreshError: string | null;
  mfaMethods: string[];
  link: PendingLink | null;
  oauthConsent: { provider: string } | null;
  viaProvider: boolean;
  codeEmail: string | null;
}

export const START_STATE: AuthState = {
  status: 'checking',
  account: null,
  restrictions: [],
  authError: null,
  notice: null,
  prefillEmail: null,
  accountCheckedAt: null,
  accountRefreshing: false,
  accountRefreshError: null,
  mfaMethods: [],
  link: null,
  oauthConsent: null,
  viaProvider: false,
  codeEmail: null,
};

type Rec = Record<string, unknown>;
const asRecord = (v: unknown): Rec | null => (typeof v === 'object' && v !== null && !Array.isArray(v) ? (v as Rec) : null);

/** A session reply: an account with an id, and its restriction words (anything else is dropped). */
export function readSession(v: unknown): SessionResult | null {
  const o = asRecord(v);
  const account = asRecord(o?.account);
  if (!o || !account || typeof account.accountId !== 'string') return null;
  const restrictions = Array.isArray(o.restrictions) ? o.restrictions.filter((r): r is string => typeof r === 'string') : [];
  return { account: account as AccountView, restrictions };
}

const strings = (v: unknown): string[] => (Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : []);
export { strings as stringList };

/** The legal versions reply, or null when it is not one. */
export function readConsent(v: unknown): ConsentInput | null {
  const o = asRecord(v);
  return o && typeof o.termsVersion === 'string' && typeof o.privacyVersion === 'string'
    ? { termsVersion: o.termsVersion, privacyVersion: o.privacyVersion }
    : null;
}
