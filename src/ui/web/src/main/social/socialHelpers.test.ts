import { describe, expect, it } from 'vitest';
import { sourceText, translateIn, type Params } from '../../shared/i18n/translate';
import { badgeText } from '../shell/navigation';
import { toastInvites } from './InviteToasts';
import { filterFriends, joinMessage, presenceLabelKey, socialErrorText, sortFriends } from './socialText';
import type { Friend, InviteStatus, PartyInvite } from './socialTypes';

const invite = (id: string, status: InviteStatus): PartyInvite => ({
  inviteId: id,
  from: { playerId: 'p-' + id, displayName: id },
  to: { playerId: 'me', displayName: 'Me' },
  status,
  createdAt: '2026-03-01T10:00:00Z',
  expiresAt: '2026-03-01T10:05:00Z',
});
const ids = (list: PartyInvite[]) => list.map((i) => i.inviteId);
const friend = (playerId: string, displayName: string, state: Friend['state']): Friend => ({ playerId, displayName, state });
const t = (k: string, p?: Params) => translateIn('en', 'launcher', k, p);
const has = (k: string) => sourceText(k, 'launcher', 'en') !== null;

describe('invite toasts', () => {
  it('shows the first three open invites; a dismissed one makes room for the next', () => {
    const received = ['a', 'b', 'c', 'd'].map((id) => invite(id, 'pending'));
    expect(ids(toastInvites(received, new Set(), () => false))).toEqual(['a', 'b', 'c']);
    expect(ids(toastInvites(received, new Set(['b']), () => false))).toEqual(['a', 'c', 'd']);
  });

  it('keeps a later status only for an invite accepted in this run', () => {
    const received = [invite('joined-here', 'joined'), invite('joined-elsewhere', 'joined'), invite('open', 'accepted'), invite('gone', 'declined')];
    const acceptedHere = (id: string) => id === 'joined-here' || id === 'gone';
    expect(ids(toastInvites(received, new Set(), acceptedHere))).toEqual(['joined-here', 'open']);
  });
});

describe('the badge', () => {
  it.each([
    [0, null],
    [-1, null],
    [Number.NaN, null],
    [1, '1'],
    [9, '9'],
    [10, '9+'],
  ])('%d → %s', (count, text) => expect(badgeText(count)).toBe(text));
});

describe('friends order and filter', () => {
  const friends = [
    friend('p3', 'émile', 'online'),
    friend('p1', 'Zed', 'hub'),
    friend('p2', 'Emile', 'online'),
    friend('p4', 'Abe', 'offline'),
    friend('p5', 'Bo', 'match'),
  ];
  it('orders hub, online, match, offline, then by name regardless of case and accents, then by id', () => {
    expect(sortFriends(friends, 'en').map((f) => f.playerId)).toEqual(['p1', 'p2', 'p3', 'p5', 'p4']);
  });
  it.each([
    ['online', '', ['p3', 'p1', 'p2', 'p5']],
    ['offline', '', ['p4']],
    ['all', '  EMI ', ['p2']],
    ['offline', 'zed', []],
  ] as const)('%s and %j', (filter, search, shown) => {
    expect(filterFriends(friends, filter, search, 'en').map((f) => f.playerId)).toEqual(shown);
  });
});

describe('social texts', () => {
  it.each([
    [{ code: 'PLAYER_NOT_FOUND', status: 404 }, 'No player was found with that name.'],
    [{ code: 'RATE_LIMITED', status: 429, retryAfterSecs: 1 }, 'Too many requests. Wait 1 second and try again.'],
    [{ code: 'RATE_LIMITED', status: 429 }, 'Too many requests. Wait 60 seconds and try again.'],
    [{ code: 'INVITE_CLOSED', status: 409, inviteStatus: 'expired' }, 'That invite is closed: expired.'],
    [{ code: 'SOMETHING_NEW', status: 500 }, 'This did not work. Try again in a moment.'],
  ])('%j', (failure, text) => expect(socialErrorText(failure, t, has)).toBe(text));

  it('takes the game’s own presence and join texts first', () => {
    expect(presenceLabelKey('hub', has)).toBe('gravewind.social.presence.hub');
    expect(presenceLabelKey('online', has)).toBe('gravewind.social.presence.online');
    expect(joinMessage(invite('a', 'accepted'), 'waitingGame', has)).toEqual({ key: 'gravewind.social.join.waitingGame', tone: 'wait' });
    expect(joinMessage(invite('a', 'accepted'), 'waitingLeader', has)).toEqual({ key: 'social.join.waitingLeader', tone: 'wait' });
    expect(joinMessage(invite('a', 'joined'), undefined, has)).toEqual({ key: 'social.join.joined', tone: 'ok' });
    expect(joinMessage(invite('a', 'pending'), undefined, has)).toBeNull();
  });
});
