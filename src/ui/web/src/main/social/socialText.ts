import type { CallFailure } from '../../shared/api';
import type { Params } from '../../shared/i18n/translate';
import { matchesSearch } from '../../shared/searchText';
import type { Friend, JoinState, PartyInvite } from './socialTypes';

type T = (key: string, params?: Params) => string;
type Has = (key: string) => boolean;

/** The sentence of a failed social call. */
export function socialErrorText(failure: CallFailure, t: T, has: Has): string {
  const key = `social.error.${failure.code}`;
  if (!has(key)) return t('social.error.generic');
  if (failure.code === 'RATE_LIMITED') return t(key, { seconds: failure.retryAfterSecs ?? 60 });
  if (failure.code === 'INVITE_CLOSED') {
    const statusKey = `social.invite.status.${failure.inviteStatus ?? 'closed'}`;
    const status = (has(statusKey) ? t(statusKey) : t('social.invite.status.closed')).toLocaleLowerCase();
    return t(key, { status });
  }
  return t(key);
}

const STATE_ORDER: Record<string, number> = { hub: 0, online: 1, match: 2, offline: 3 };

/** Hub, online, match, offline; then by name without regard to case or accents; then by id. */
export function sortFriends(friends: readonly Friend[], locale: string): Friend[] {
  const byName = new Intl.Collator(locale, { sensitivity: 'base' });
  return [...friends].sort(
    (a, b) =>
      (STATE_ORDER[a.state] ?? 4) - (STATE_ORDER[b.state] ?? 4) ||
      byName.compare(a.displayName, b.displayName) ||
      (a.playerId < b.playerId ? -1 : a.playerId > b.playerId ? 1 : 0),
  );
}

export type FriendFilter = 'all' | 'online' | 'offline';
export const isOnline = (f: Friend) => f.state !== 'offline';

export function filterFriends(friends: readonly Friend[], filter: FriendFilter, search: string, locale: string): Friend[] {
  return friends.filter(
    (f) => (filter === 'all' || (filter === 'online') === isOnline(f)) && matchesSearch(search, locale, f.displayName),
  );
}

/** The game's own presence label when it has one, else the common one. */
export function presenceLabelKey(state: string, has: Has): string {
  const own = `gravewind.social.presence.${state}`;
  return has(own) ? own : `common.social.presence.${state}`;
}

export type JoinTone = 'wait' | 'ok' | 'bad';

/** The join message of an invite, looked up for the game first. */
export function joinMessage(invite: PartyInvite, join: JoinState | undefined, has: Has): { key: string; tone: JoinTone } | null {
  let name: string;
  let tone: JoinTone;
  switch (invite.status) {
    case 'accepted':
      name = join === 'waitingLeader' ? 'waitingLeader' : 'waitingGame';
      tone = 'wait';
      break;
    case 'joined':
      name = 'joined';
      tone = 'ok';
      break;
    case 'failed':
      name = 'failed';
      tone = 'bad';
      break;
    case 'expired':
      name = 'expired';
      tone = 'bad';
      break;
    default:
      return null;
  }
  const own = `gravewind.social.join.${name}`;
  return { key: has(own) ? own : `social.join.${name}`, tone };
}
