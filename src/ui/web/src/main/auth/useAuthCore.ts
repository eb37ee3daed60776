import { useCallback, useRef, useState } from 'react';
import { useLiveRef } from '../../shared/hooks/useLiveRef';
import { accountApi } from '../../shared/api';
import { SESSION_ENDED_CODES } from '../../shared/api/sessionEnded';
import { applyAccountLanguage } from '../../shared/i18n/languageState';
import { viaProvider as viaProviderMarker } from '../../shared/prefs/markers';
import { accountErrorText, errorCode } from './accountErrors';
import { readSession, START_STATE, stringList, type AuthState, type SessionResult } from './authTypes';

const CONSENT_CODES: ReadonlySet<string> = new Set(['AUTH_CONSENT_REQUIRED', 'CONSENT_OUTDATED']);

export const FLOW_CLEARED = { mfaMethods: [] as string[], link: null, oauthConsent: null, codeEmail: null };

/**
 * The sign-in state and the steps every flow shares: a session taken on, the player signed out
 * here, a session failure read, a flow's outcome applied. `generation` counts the sessions and
 * sign-outs, so a reply that a newer one overtook changes nothing.
 */
export function useAuthCore() {
  const [state, setState] = useState<AuthState>(START_STATE);
  const stateRef = useRef(state);
  stateRef.current = state;
  const generation = useRef(0);
  const providerFlow = useRef(false);
  // The running account refresh, so an overtaken one never clears a newer one's mark.
  const refreshing = useRef<object | null>(null);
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

  return { state, stateRef, generation, providerFlow, refreshing, update, applySession, establish, signOutLocal, onSessionError, applyOutcome };
}

export type AuthCore = ReturnType<typeof useAuthCore>;
