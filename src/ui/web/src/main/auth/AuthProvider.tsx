import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { useLiveRef } from '../../shared/hooks/useLiveRef';
import { accountApi, type IdentityProvider, type Proof } from '../../shared/api';
import { onSessionEnded, SESSION_ENDED_CODES } from '../../shared/api/sessionEnded';
import { error_text, service_error_message } from '../../shared/errors/messages';
import { applyAccountLanguage, registerLanguageSync } from '../../shared/i18n/languageState';
import { viaProvider as viaProviderMarker } from '../../shared/prefs/markers';
import { errorCode, isMissingCommand, restoreRetryDelay } from './accountErrors';
import { readSession, START_STATE, stringList, type AccountView, type AuthState, type ConsentInput, type SessionResult } from './authTypes';
import { startPolling } from '../../shared/polling';

export const RESTORE_ATTEMPTS = 3;
export const RESTORE_BACKOFF_MS = 750;
export const ACCOUNT_POLL_MS = 120_000;
export const ACCOUNT_MIN_AGE_MS = 45_000;
export const ONLINE_RETRY_GAP_MS = 2000;

const CONSENT_CODES: ReadonlySet<string> = new Set(['AUTH_CONSENT_REQUIRED', 'CONSENT_OUTDATED']);

/** One translated sentence for an account failure. */
export function accountErrorText(error: unknown): string {
  return typeof error === 'object' && error !== null && typeof (error as { code?: unknown }).code === 'string'
    ? service_error_message(error)
    : error_text(error);
}

export interface AuthValue extends AuthState {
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

const AuthContext = createContext<AuthValue | null>(null);

const FLOW_CLEARED = { mfaMethods: [] as string[], link: null, oauthConsent: null, codeEmail: null };

export function AuthProvider({ children }: { children: ReactNode }) {
  const [state, setState] = useState<AuthState>(START_STATE);
  const stateRef = useRef(state);
  stateRef.current = state;
  const generation = useRef(0);
  const providerFlow = useRef(false);
  // The running account refresh, so an overtaken one never clears a newer one's mark.
  const refreshing = useRef<object | null>(null);
  const restoreError = useRef<unknown>(null);
  const mounted = useLiveRef();

  const update = useCallback((patch: Partial<AuthState> | ((s: AuthState) => Partial<AuthState>)) => {
    if (!mounted.current) return;
    setState((s) => {
      const next = { ...s, ...(typeof patch === 'function' ? patch(s) : patch) };
      stateRef.current = next;
      return next;
    });
  }, []);

  const applySession = useCallback(
    (session: SessionResult) =>
      update({
        account: session.account,
        restrictions: session.restrictions,
        authError: null,
        notice: null,
        ...FLOW_CLEARED,
        accountCheckedAt: Date.now(),
        accountRefreshing: false,
        accountRefreshError: null,
        status: 'signedIn',
      }),
    [update],
  );

  const establish = useCallback(
    (session: SessionResult) => {
      generation.current++;
      const id = session.account.accountId;
      const via = providerFlow.current || viaProviderMarker.read() === id;
      if (via) viaProviderMarker.set(id);
      update({ viaProvider: via });
      applyAccountLanguage(session.account.locale);
      applySession(session);
    },
    [applySession, update],
  );

  const signOutLocal = useCallback(
    (text: string | null) => {
      generation.current++;
      providerFlow.current = false;
      refreshing.current = null;
      viaProviderMarker.clear();
      update({
        ...START_STATE,
        prefillEmail: stateRef.current.prefillEmail,
        authError: text,
        status: 'signedOut',
      });
    },
    [update],
  );

  const onSessionError = useCallback(
    async (error: unknown): Promise<boolean> => {
      const code = errorCode(error);
      if (code !== null && SESSION_ENDED_CODES.has(code)) {
        signOutLocal(accountErrorText(error));
        return true;
      }
      if (code !== null && CONSENT_CODES.has(code)) {
        const gen = generation.current;
        const session = readSession(await accountApi.session().catch(() => null));
        if (session && gen === generation.current) update({ restrictions: session.restrictions });
      }
      return false;
    },
    [signOutLocal, update],
  );

  const applyOutcome = useCallback(
    async (outcome: unknown, gen: number) => {
      if (gen !== generation.current) return;
      const o = (typeof outcome === 'object' && outcome !== null ? outcome : {}) as Record<string, unknown>;
      switch (o.type) {
        case 'session': {
          const session = readSession(o.session);
          if (session) establish(session);
          return;
        }
        case 'mfaRequired':
          update({ mfaMethods: stringList(o.methods), status: 'mfa' });
          return;
        case 'linkConfirmationRequired':
          update({
            oauthConsent: null,
            link: {
              provider: String(o.provider ?? ''),
              methods: stringList(o.methods),
              mfaRequired: o.mfaRequired === true,
              emailMasked: typeof o.emailMasked === 'string' ? o.emailMasked : null,
            },
            status: 'linkConfirm',
          });
          return;
        case 'verificationPending': {
          const email = await accountApi.pendingEmail().catch(() => null);
          if (gen !== generation.current) return;
          update({ codeEmail: typeof email === 'string' ? email : null, status: 'emailCode' });
          return;
        }
        default:
          return;
      }
    },
    [establish, update],
  );

  // Session restore: up to three attempts, backing off only on network failures.
  const restore = useCallback(
    async (silent: boolean) => {
      const gen = ++generation.current;
      if (!silent) update({ status: 'checking', authError: null });
      const attempts = silent ? 1 : RESTORE_ATTEMPTS;
      for (let attempt = 1; ; attempt++) {
        try {
          const reply = await accountApi.restore();
          if (gen !== generation.current) return;
          restoreError.current = null;
          const session = readSession(reply);
          if (session) establish(session);
          else signOutLocal(null);
          return;
        } catch (error) {
          if (gen !== generation.current) return;
          if (isMissingCommand(error)) {
            signOutLocal(null);
            return;
          }
          if (errorCode(error) === 'CLIENT_NETWORK' && attempt < attempts) {
            await new Promise((r) => setTimeout(r, RESTORE_BACKOFF_MS * attempt));
            if (gen !== generation.current) return;
            continue;
          }
          restoreError.current = error;
          update({ authError: accountErrorText(error), status: 'restoreFailed' });
          return;
        }
      }
    },
    [establish, signOutLocal, update],
  );

  useEffect(() => {
    void restore(false);
    return () => {
      generation.current++;
    };
  }, [restore]);

  // Silent retries while the restore stays failed.
  const restoreFailed = state.status === 'restoreFailed';
  useEffect(() => {
    if (!restoreFailed) return;
    let n = 0;
    let timer: ReturnType<typeof setTimeout> | null = null;
    let lastStart = 0;
    let running = false;
    let gone = false;
    const run = () => {
      running = true;
      lastStart = Date.now();
      n++;
      void restore(true).finally(() => {
        running = false;
        if (!gone && stateRef.current.status === 'restoreFailed') schedule();
      });
    };
    const schedule = () => {
      const delay = restoreRetryDelay(restoreError.current, n);
      if (delay === null) return;
      timer = setTimeout(run, delay);
    };
    const onOnline = () => {
      if (errorCode(restoreError.current) !== 'CLIENT_NETWORK' || running) return;
      if (lastStart !== 0 && Date.now() - lastStart < ONLINE_RETRY_GAP_MS) return;
      if (timer) clearTimeout(timer);
      n = 0;
      run();
    };
    schedule();
    window.addEventListener('online', onOnline);
    return () => {
      gone = true;
      if (timer) clearTimeout(timer);
      window.removeEventListener('online', onOnline);
    };
    // Leaving the failed state ends the schedule; failing again later starts a fresh one.
  }, [restoreFailed, restore]);

  const refreshAccount = useCallback(async (): Promise<AccountView | null> => {
    if (stateRef.current.status !== 'signedIn' || refreshing.current) return null;
    const gen = generation.current;
    const mine = {};
    refreshing.current = mine;
    update({ accountRefreshing: true, accountRefreshError: null });
    try {
      const reply = readSession(await accountApi.refreshAccount());
      if (gen !== generation.current) return null;
      if (!reply) {
        update({ accountRefreshing: false, accountCheckedAt: Date.now() });
        return null;
      }
      applySession(reply);
      return reply.account;
    } catch (error) {
      if (gen !== generation.current) return null;
      const signedOut = await onSessionError(error);
      if (!signedOut && gen === generation.current)
        update({ accountCheckedAt: Date.now(), accountRefreshing: false, accountRefreshError: accountErrorText(error) });
      return null;
    } finally {
      // A refresh overtaken by a sign-out or a new sign-in must not block the next one.
      if (refreshing.current === mine) refreshing.current = null;
    }
  }, [applySession, onSessionError, update]);

  // Whichever screen's call learns that the session is over signs the player out here, with the
  // reason, instead of leaving the account in the header over screens that ask for a sign-in.
  useEffect(
    () =>
      onSessionEnded((failure) => {
        if (stateRef.current.status === 'signedIn') void onSessionError(failure);
      }),
    [onSessionError],
  );

  // The automatic account check, and the account's language choice, while signed in.
  const signedIn = state.status === 'signedIn';
  useEffect(() => {
    if (!signedIn) return;
    const auto = () => {
      if (document.visibilityState === 'hidden') return;
      const at = stateRef.current.accountCheckedAt;
      if (at !== null && Date.now() - at < ACCOUNT_MIN_AGE_MS) return;
      void refreshAccount();
    };
    const stopPolling = startPolling(auto, ACCOUNT_POLL_MS, { now: false });
    window.addEventListener('focus', auto);
    document.addEventListener('visibilitychange', auto);
    const stopSync = registerLanguageSync((choice) => {
      if (choice === null) return;
      const gen = generation.current;
      accountApi.updateLocale(choice).then(
        (reply) => {
          const account = (reply as { account?: AccountView } | null)?.account;
          if (gen === generation.current && account && typeof account.accountId === 'string') update({ account });
        },
        () => undefined,
      );
    });
    return () => {
      stopPolling();
      window.removeEventListener('focus', auto);
      document.removeEventListener('visibilitychange', auto);
      stopSync();
    };
  }, [signedIn, refreshAccount, update]);

  const value = useMemo<AuthValue>(() => {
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
      ...state,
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
      register: (email, password, consent, withCaptcha) =>
        flow(() => accountApi.register(email, password, consent, withCaptcha), null),
      verifyMfa: (method, code) =>
        flow(() => accountApi.verifyMfa(method, code), null, signOutOn(['AUTH_MFA_TOKEN_INVALID', 'CLIENT_NO_FLOW'])),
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
  }, [state, applyOutcome, applySession, onSessionError, refreshAccount, restore, signOutLocal, update]);

  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}

export function useAuth(): AuthValue {
  const v = useContext(AuthContext);
  if (!v) throw new Error('useAuth must be used within AuthProvider');
  return v;
}

/** The sign-in state where a screen may also stand without it (a test, say). */
export function useAuthIfAny(): AuthValue | null {
  return useContext(AuthContext);
}
