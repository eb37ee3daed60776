import type { AccountSummary, AccountView as SessionView } from '../../generated/interface';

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

/** The signed-in account as the core summarises it. */
export type AccountView = AccountSummary;

/** The versions of the Terms of Use and the Privacy Policy, as published and as accepted. */
export interface ConsentInput {
  termsVersion: string;
  privacyVersion: string;
}

/** The account with the session's restrictions, as the account commands answer it. */
export type SessionResult = SessionView;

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
  // The rest of the record is the core's declared summary: only its id is checked here.
  return { account: account as unknown as AccountView, restrictions };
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
