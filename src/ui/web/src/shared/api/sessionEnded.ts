// Any command can be the first to learn that the account session is over: the account service
// refused the session's renewal (signed out everywhere from another launcher, say), or the core
// no longer holds one. The sign-in state follows every such answer, whichever screen made the call.

/** The account failures that mean nobody is signed in any more. */
export const SESSION_ENDED_CODES: ReadonlySet<string> = new Set(['AUTH_REFRESH_INVALID', 'CLIENT_NO_SESSION', 'AUTH_UNAUTHORIZED']);

const listeners = new Set<(failure: unknown) => void>();

/** Whether a command's failure is an account error record with one of those codes. */
export function endsSession(failure: unknown): boolean {
  const code = typeof failure === 'object' && failure !== null ? (failure as { code?: unknown }).code : undefined;
  return typeof code === 'string' && SESSION_ENDED_CODES.has(code);
}

export function onSessionEnded(listener: (failure: unknown) => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function noteFailure(failure: unknown): void {
  if (!endsSession(failure)) return;
  for (const listener of Array.from(listeners)) listener(failure);
}
