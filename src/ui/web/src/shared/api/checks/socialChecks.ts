import { boolean, listOf, oneOf, record, string, text, type Check } from './shape';

export const player: Check = record({ playerId: text(128), displayName: text(64) });
export const friend: Check = record(
  { state: oneOf('offline', 'online', 'hub', 'match') },
  player,
);
export const datedPlayer: Check = record({ createdAt: text(40) }, player);
export const invite: Check = record({
  inviteId: text(64),
  from: player,
  to: player,
  status: oneOf('pending', 'accepted', 'joined', 'declined', 'expired', 'canceled', 'superseded', 'failed', 'closed'),
  createdAt: text(40),
  expiresAt: text(40),
});

export const friendsReply = record({ items: listOf(friend), complete: boolean });
export const requestsReply = record({ incoming: listOf(datedPlayer), outgoing: listOf(datedPlayer) });
export const blocksReply = record({ items: listOf(datedPlayer) });
export const socialSettings = record({ presenceVisibility: oneOf('friends', 'hidden') });
export const invitesReply = record({ received: listOf(invite), sent: listOf(invite) });
export const inviteAcceptance = record({
  invite,
  join: record({ state: oneOf('joined', 'waitingGame', 'waitingLeader', 'failed', 'unknown') }),
  launch: record({ state: oneOf('notNeeded', 'running', 'started', 'failed') }),
});
export const friendRequestOutcome = record({
  outcome: oneOf('requested', 'alreadyRequested', 'accepted', 'alreadyFriends', 'done'),
  player,
});
export const hiddenList = listOf(string);
