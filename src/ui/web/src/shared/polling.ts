// The one polling timer of the interface: every screen and store that asks again on a schedule.

/**
 * Calls `run` every `everyMs` (and once at once unless `now` is false) until the returned stop is
 * called. A run that is still on its way is the caller's to drop: the timer only keeps the beat.
 */
export function startPolling(run: () => void, everyMs: number, { now = true }: { now?: boolean } = {}): () => void {
  if (now) run();
  const timer = setInterval(run, everyMs);
  return () => clearInterval(timer);
}
