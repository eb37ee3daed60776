import type { AuthStatus } from './authTypes';

export type GateScreen =
  | 'status'
  | 'restoreFailed'
  | 'mfa'
  | 'linkConfirm'
  | 'oauthConsent'
  | 'emailCode'
  | 'passwordReset'
  | 'consent'
  | 'emailProof'
  | 'actionNeeded'
  | 'shell'
  | 'register'
  | 'signIn';

/** The one screen the gate shows, tried in order. */
export function gateScreen(status: AuthStatus, restrictions: readonly string[], createAccount: boolean): GateScreen {
  switch (status) {
    case 'checking':
      return 'status';
    case 'restoreFailed':
    case 'mfa':
    case 'linkConfirm':
    case 'oauthConsent':
    case 'emailCode':
    case 'passwordReset':
      return status;
    case 'signedIn':
      if (restrictions.includes('consent_outdated')) return 'consent';
      if (restrictions.includes('unproven_email')) return 'emailProof';
      return restrictions.length > 0 ? 'actionNeeded' : 'shell';
    default:
      return createAccount ? 'register' : 'signIn';
  }
}
