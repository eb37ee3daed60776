import { useCallback } from 'react';
import { socialApi } from '../../shared/api';
import { parse_core_error } from '../../shared/errors/messages';
import { useAuthIfAny } from './AuthProvider';

/** The codes with which a game service's call says it had no account to work for. */
const NEEDS_SIGN_IN: ReadonlySet<string> = new Set(['CORE_GAME_INSTALL_SIGN_IN']);

export const needsSignIn = (error: unknown): boolean => NEEDS_SIGN_IN.has(parse_core_error(error)?.code ?? '');

/**
 * For a game service's call that asked for a sign-in while this page shows the player signed in.
 * `recheck` asks the core for its own account session at once: gone (the account was signed out
 * everywhere from another launcher, say), the player is signed out here too and told why; still
 * there, the game session may be opened again at once. `signedIn` says which text fits.
 */
export function useSignInRecheck(): { signedIn: boolean; recheck: (error: unknown) => void } {
  const auth = useAuthIfAny();
  const signedIn = auth?.status === 'signedIn';
  const refreshAccount = auth?.refreshAccount;
  const recheck = useCallback(
    (error: unknown) => {
      if (!signedIn || !refreshAccount || !needsSignIn(error)) return;
      void refreshAccount().then((account) => {
        if (account) void socialApi.retrySession().catch(() => undefined);
      });
    },
    [signedIn, refreshAccount],
  );
  return { signedIn, recheck };
}
