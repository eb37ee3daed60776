import { createContext, useContext, useMemo, type ReactNode } from 'react';
import { authActions, type AuthActions } from './authActions';
import type { AuthState } from './authTypes';
import { useAccountRefresh } from './useAccountRefresh';
import { useAuthCore } from './useAuthCore';
import { useSessionRestore } from './useSessionRestore';

export interface AuthValue extends AuthState, AuthActions {}

const AuthContext = createContext<AuthValue | null>(null);

/** The player's sign-in for every screen: the saved session restored, the account kept fresh, and the sign-in flows. */
export function AuthProvider({ children }: { children: ReactNode }) {
  const core = useAuthCore();
  const restore = useSessionRestore(core);
  const refreshAccount = useAccountRefresh(core);
  const { state, applyOutcome, applySession, onSessionError, signOutLocal, update } = core;

  const value = useMemo<AuthValue>(
    () => ({ ...state, ...authActions(core, restore, refreshAccount) }),
    // The core's refs and steps are stable; the state and the callbacks decide.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [state, applyOutcome, applySession, onSessionError, refreshAccount, restore, signOutLocal, update],
  );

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
