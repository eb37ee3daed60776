import { useCallback, useEffect, useRef, useState } from 'react';

export const RESEND_SECONDS = 60;
const LONGEST = 900;
const FIRST_RATE_LIMIT = 30;

/**
 * The cooldown after a rate-limited send: the service's retry-after (900 s without one), at most
 * 30 s doubled per earlier rate limit since the last good send, never above 900 s, at least 1 s.
 */
export function rateLimitCooldown(error: unknown, attempts: number): number {
  const raw = (error as { details?: { retryAfter?: unknown } } | null)?.details?.retryAfter;
  const t = typeof raw === 'number' && Number.isFinite(raw) ? Math.floor(raw) : LONGEST;
  const k = Math.min(Math.max(attempts, 0), 10);
  return Math.max(1, Math.min(t, FIRST_RATE_LIMIT * 2 ** k, LONGEST));
}

/** A count-down in whole seconds for the buttons that send a code again. */
export function useResendCooldown(running: boolean) {
  const [seconds, setSeconds] = useState(running ? RESEND_SECONDS : 0);
  const attempts = useRef(0);
  const counting = seconds > 0;
  useEffect(() => {
    if (!counting) return;
    const timer = setInterval(() => setSeconds((s) => Math.max(0, s - 1)), 1000);
    return () => clearInterval(timer);
  }, [counting]);
  const start = useCallback(() => {
    attempts.current = 0;
    setSeconds(RESEND_SECONDS);
  }, []);
  const startAfterRateLimit = useCallback((error: unknown) => {
    setSeconds(rateLimitCooldown(error, attempts.current));
    attempts.current += 1;
  }, []);
  return { seconds, start, startAfterRateLimit };
}
