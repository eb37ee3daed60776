import { useCallback, useRef, useState } from 'react';
import { errorCode } from '../auth/accountErrors';
import { accountErrorText } from '../auth/accountErrors';

interface Action {
  name: string;
  run: () => Promise<void>;
  notice?: string;
}

/**
 * One action of the sign-in methods and sessions cards at a time. A refusal asking to confirm
 * identity keeps the action waiting behind the re-authentication form, then runs it again.
 */
export function useActionRunner() {
  const [running, setRunning] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [waiting, setWaiting] = useState<Action | null>(null);
  const busy = useRef(false);

  const start = useCallback(async (action: Action) => {
    if (busy.current) return;
    busy.current = true;
    setError(null);
    setNotice(null);
    setRunning(action.name);
    try {
      await action.run();
      setWaiting(null);
      if (action.notice) setNotice(action.notice);
    } catch (e) {
      const code = errorCode(e);
      if (code === 'AUTH_REAUTH_REQUIRED') setWaiting(action);
      else if (code !== 'CLIENT_OAUTH_ABORTED') setError(accountErrorText(e));
    } finally {
      busy.current = false;
      setRunning(null);
    }
  }, []);

  const reauthDone = useCallback(() => {
    if (waiting) void start(waiting);
  }, [start, waiting]);
  const reauthCancel = useCallback(() => setWaiting(null), []);

  return { running, error, notice, waiting: waiting !== null, start, reauthDone, reauthCancel };
}

export type ActionRunner = ReturnType<typeof useActionRunner>;
