// What the founder part of a game's convert section may offer, from the player's memberships.
import type { MembershipView } from '../../shared/api/payTypes';

const CURRENT: ReadonlySet<string> = new Set(['active', 'scheduled', 'processing']);

/** The memberships of the game that still count: active, scheduled or being processed. */
export const currentMemberships = (all: readonly MembershipView[], gameId: string): MembershipView[] =>
  all.filter((m) => m.gameId === gameId && CURRENT.has(m.state));

/** The term shown: the active one, else the first current one, else none. */
export const shownTerm = (current: readonly MembershipView[]): MembershipView | null =>
  current.find((m) => m.state === 'active') ?? current[0] ?? null;

export type TierAction = 'buy' | 'renew' | 'blocked';

/** Buy with no current term; renew only the one active term of this tier; anything else is blocked. */
export function tierAction(current: readonly MembershipView[], tierId: string): TierAction {
  if (current.length === 0) return 'buy';
  const [only] = current;
  if (current.length === 1 && only?.state === 'active' && only.tierId === tierId) return 'renew';
  return 'blocked';
}

/** The conversion follow-up's waits before each of its (at most four) checks. */
export const CONVERSION_CHECK_DELAYS_MS: readonly number[] = [3_000, 5_000, 10_000, 20_000];
