import { accountApi, type IdentityProvider, type Proof } from '../../shared/api';
import { viaProvider as viaProviderMarker } from '../../shared/prefs/markers';
import { accountErrorText, errorCode } from './accountErrors';
import { readSession, type AccountView, type ConsentInput, type SessionResult } from './authTypes';
import { FLOW_CLEARED, type AuthCore } from './useAuthCore';

/** What the screens can do about the sign-in. */
export interface AuthActions {
  retrySavedSession: () => Promise<void>;
  login: (email: string, password: string, withCaptcha?: boolean) => Promise<void>;
  register: (email: string, password: string, consent: ConsentInput, withCaptcha?: boolean) => Promise<void>;
  verifyMfa: (method: string, code: string) => Promise<void>;
  verifyEmailCode: (code: string, withCaptcha?: boolean) => Promise<void>;
  resendEmailCode: (withCaptcha?: boolean) => Promise<void>;
  startPasswordReset: () => void;
  sendPasswordResetCode: (email: string, withCaptcha?: boolean) => Promise<void>;
  completePasswordReset: (code: string, newPassword: string, withCaptcha?: boolean) => Promise<void>;
  startOAuth: (provider: IdentityProvider, consent?: ConsentInput | null, withCaptcha?: boolean) => Promise<void>;
  cancelOAuth: () => Promise<void>;
  acceptOAuthConsent: (consent: ConsentInput, withCaptcha?: boolean) => Promise<void>;
  sendLinkEmailCode: () => Promise<void>;
  confirmLink: (proof: Proof, mfaCode?: string | null, withCaptcha?: boolean) => Promise<void>;
  acceptConsents: (consent: ConsentInput) => Promise<void>;
  recheckConsent: () => Promise<void>;
  backToSignIn: () => Promise<void>;
  logout: () => Promise<void>;
  logoutAll: () => Promise<void>;
  refreshAccount: () => Promise<AccountView | null>;
  applySession: (session: SessionResult) => void;
  onSessionError: (error: unknown) => Promise<boolean>;
}

/** The screens' actions over the shared sign-in steps, the restore and the account refresh. */
export function authActions(
  { stateRef, providerFlow, generation, update, applySession, signOutLocal, onSessionError, applyOutcome }: AuthCore,
  restore: (silent: boolean) => Promise<void>,
  refreshAccount: () => Promise<AccountView | null>,
): AuthActions {
  const flow = async (run: () => Promise<unknown>, provider: boolean | null, special?: (e: unknown) => Promise<boolean> | boolean) => {
    if (provider !== null) providerFlow.current = provider;
    const gen = generation.current;
    try {
      await applyOutcome(await run(), gen);
    } catch (error) {
      if (special && (await special(error))) return;
      throw error;
    }
  };
  const signOutOn = (codes: string[]) => (error: unknown) => {
    if (!codes.includes(errorCode(error) ?? '')) return false;
    signOutLocal(accountErrorText(error));
    return true;
  };
  const oauthSilent = (error: unknown) => errorCode(error) === 'CLIENT_OAUTH_ABORTED';
  return {
    retrySavedSession: () => restore(false),
    login: async (email, password, withCaptcha) => {
      update({ notice: null });
      viaProviderMarker.clear();
      await flow(() => accountApi.login(email, password, withCaptcha), false, (error) => {
        if (errorCode(error) !== 'AUTH_EMAIL_UNVERIFIED') return false;
        update({ codeEmail: email.trim(), status: 'emailCode' });
        return true;
      });
    },
    register: (email, password, consent, withCaptcha) => flow(() => accountApi.register(email, password, consent, withCaptcha), null),
    verifyMfa: (method, code) => flow(() => accountApi.verifyMfa(method, code), null, signOutOn(['AUTH_MFA_TOKEN_INVALID', 'CLIENT_NO_FLOW'])),
    verifyEmailCode: (code, withCaptcha) => flow(() => accountApi.verifyEmail(code, withCaptcha), null),
    resendEmailCode: async (withCaptcha) => {
      await accountApi.resendEmailCode(withCaptcha);
    },
    startPasswordReset: () => update({ authError: null, notice: null, status: 'passwordReset' }),
    sendPasswordResetCode: async (email, withCaptcha) => {
      await accountApi.forgotPassword(email, withCaptcha);
    },
    completePasswordReset: async (code, newPassword, withCaptcha) => {
      const reply = await accountApi.resetPassword(code, newPassword, withCaptcha);
      update({
        prefillEmail: typeof reply === 'string' ? reply : null,
        ...FLOW_CLEARED,
        authError: null,
        notice: 'auth.reset.done',
        status: 'signedOut',
      });
    },
    startOAuth: async (provider, consent = null, withCaptcha) => {
      update({ notice: null });
      await flow(() => accountApi.oauthSignIn(provider, consent, withCaptcha), true, (error) => {
        if (oauthSilent(error)) return true;
        if (errorCode(error) !== 'AUTH_CONSENT_REQUIRED') return false;
        update({ link: null, authError: null, oauthConsent: { provider }, status: 'oauthConsent' });
        return true;
      });
    },
    cancelOAuth: async () => {
      await accountApi.cancelOAuth().catch(() => undefined);
    },
    acceptOAuthConsent: async (consent, withCaptcha) => {
      const pending = stateRef.current.oauthConsent;
      if (!pending) return;
      await flow(() => accountApi.oauthSignIn(pending.provider as IdentityProvider, consent, withCaptcha), true, oauthSilent);
    },
    sendLinkEmailCode: async () => {
      await accountApi.sendLinkEmailCode();
    },
    confirmLink: (proof, mfaCode, withCaptcha) =>
      flow(() => accountApi.confirmLink(proof, mfaCode, withCaptcha), true, signOutOn(['AUTH_LINK_TOKEN_INVALID', 'CLIENT_NO_FLOW'])),
    acceptConsents: async (consent) => {
      try {
        const session = readSession(await accountApi.acceptConsents(consent));
        if (session) applySession(session);
      } catch (error) {
        if (!(await onSessionError(error))) throw error;
      }
    },
    recheckConsent: async () => {
      try {
        const session = readSession(await accountApi.refresh());
        if (session) applySession(session);
      } catch (error) {
        await onSessionError(error);
      }
    },
    backToSignIn: async () => {
      void accountApi.cancelPending().catch(() => undefined);
      update({ ...FLOW_CLEARED, authError: null, status: 'signedOut' });
    },
    logout: async () => {
      signOutLocal(null);
      await accountApi.logout().catch(() => undefined);
    },
    logoutAll: async () => {
      try {
        await accountApi.logoutAll();
        signOutLocal(null);
      } catch (error) {
        if (!(await onSessionError(error))) throw error;
      }
    },
    refreshAccount,
    applySession,
    onSessionError,
  };
}
