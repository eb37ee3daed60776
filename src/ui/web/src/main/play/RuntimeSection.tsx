const OUTCOME_KEYS: Record<string, string> = {
  repairing: 'library.verify.repairing',
  queued: 'library.verify.queued',
  paused: 'library.verify.paused',
};

/** The message a verification answer leaves: good only when every file matched. */
export function verifyMessage(outcome: unknown): { tone: 'good' | 'bad'; key: string } {
  if (outcome === 'verified') return { tone: 'good', key: 'library.verified' };
  return { tone: 'bad', key: (typeof outcome === 'string' && OUTCOME_KEYS[outcome]) || 'library.verify.nothingApplied' };
}
