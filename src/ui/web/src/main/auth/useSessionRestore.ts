import { useCallback, useEffect, useRef } from 'react';
import { accountApi } from '../../shared/api';
import { accountErrorText, errorCode, isMissingCommand, restoreRetryDelay } from './accountErrors';
import { readSession } from './authTypes';
import type { AuthCore } from './useAuthCore';

export const RESTORE_ATTEMPTS = 3;
export const RESTORE_BACKOFF_MS = 750;
export const ONLINE_RETRY_GAP_MS = 2000;

/** The saved session taken up at the start, and tried again quietly while that failed; answers the restore itself. */
export function useSessionRestore({ state, stateRef, generation, update, establish, signOutLocal }: AuthCore) {
  const restoreError = useRef<unknown>(null);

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

  return restore;
}
