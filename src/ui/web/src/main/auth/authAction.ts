import { useCallback, useEffect, useRef, useState } from 'react';
import { useLiveRef } from '../../shared/hooks/useLiveRef';

/**
 * What a screen's banner shows: its own translated text, or a command failure (an account error
 * record, or an empty record for anything without a code, which reads as the generic sentence).
 */
export type ShownError = string | Record<string, unknown> | null;

export function asShownError(e: unknown): ShownError {
  if (typeof e === 'object' && e !== null && !Array.isArray(e) && typeof (e as { code?: unknown }).code === 'string') {
    return e as Record<string, unknown>;
  }
  return {};
}

type Step = (withCaptcha: boolean) => Promise<void>;

/**
 * One action of a screen at a time: a busy flag, the failure shown, and, after a failure, a retry
 * of the same action with the captcha flow (offered by the banner only for a captcha refusal).
 */
export function useAuthAction() {
  const [busy, setBusy] = useState<string | null>(null);
  const [error, setErrorState] = useState<ShownError>(null);
  const [retry, setRetry] = useState<(() => void) | null>(null);
  const live = useLiveRef();

  const setError = useCallback((e: ShownError) => {
    setErrorState(e);
    setRetry(null);
  }, []);

  /** Shows a failure of an action run elsewhere (the provider buttons), with that action's retry. */
  const fail = useCallback((e: unknown, again: () => void) => {
    setErrorState(asShownError(e));
    setRetry(() => again);
  }, []);

  /** Runs `step`; a failure goes to `onFailure` first, which may answer true to handle it itself. */
  const run = useCallback(
    async (name: string, step: Step, onFailure?: (e: unknown) => boolean, withCaptcha = false): Promise<boolean> => {
      setBusy(name);
      setErrorState(null);
      setRetry(null);
      try {
        await step(withCaptcha);
        return true;
      } catch (e) {
        if (!live.current) return false;
        if (onFailure?.(e)) return false;
        setErrorState(asShownError(e));
        setRetry(() => () => void run(name, step, onFailure, true));
        return false;
      } finally {
        if (live.current) setBusy(null);
      }
    },
    [],
  );

  return { busy, error, retry, run, setError, fail, live };
}
