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

export interface AccountView {
  accountId: string;
  displayName?: string | null;
  email?: string | null;
  locale?: string | null;
  emailVerified?: boolean;
  displayNameAssigned?: boolean;
  displayNameChangeAvailableAt?: string | null;
  [key: string]: unknown;
}

export interface SessionResult {
  account: AccountView;
  restrictions: string[];
}

export interface PendingLink {
  provider: string;
  methods: unknown;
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
  mfaMethods: unknown[] | null;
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
  mfaMethods: null,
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
