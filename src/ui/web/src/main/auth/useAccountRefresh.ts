import { useCallback, useEffect } from 'react';
import { accountApi } from '../../shared/api';
import { onSessionEnded } from '../../shared/api/sessionEnded';
import { registerLanguageSync } from '../../shared/i18n/languageState';
import { startPolling } from '../../shared/polling';
import { accountErrorText } from './accountErrors';
import { readSession, type AccountView } from './authTypes';
import type { AuthCore } from './useAuthCore';

export const ACCOUNT_POLL_MS = 120_000;
export const ACCOUNT_MIN_AGE_MS = 45_000;

/**
 * While signed in: the account read again (now and then, on focus, when asked), the account's
 * language kept in step, and the player signed out wherever a call learns the session is over.
 * Answers the refresh itself.
 */
export function useAccountRefresh({ state, stateRef, generation, refreshing, update, applySession, onSessionError }: AuthCore) {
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

  return refreshAccount;
}
