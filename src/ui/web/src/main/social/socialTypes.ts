// The social lists as the checked replies of the social commands carry them.

export type Presence = 'offline' | 'online' | 'hub' | 'match';
export interface Player {
  playerId: string;
  displayName: string;
}
export interface Friend extends Player {
  state: Presence;
}
export interface DatedPlayer extends Player {
  createdAt: string;
}
export type InviteStatus = 'pending' | 'accepted' | 'joined' | 'declined' | 'expired' | 'canceled' | 'superseded' | 'failed' | 'closed';
export interface PartyInvite {
  inviteId: string;
  from: Player;
  to: Player;
  status: InviteStatus;
  createdAt: string;
  expiresAt: string;
  failureReason?: string;
}
export interface FriendList {
  items: Friend[];
  complete: boolean;
}
export interface FriendRequests {
  incoming: DatedPlayer[];
  outgoing: DatedPlayer[];
}
export interface BlockList {
  items: DatedPlayer[];
}
export interface SocialSettings {
  presenceVisibility: 'friends' | 'hidden';
}
export interface PartyInvites {
  received: PartyInvite[];
  sent: PartyInvite[];
}
export type JoinState = 'joined' | 'waitingGame' | 'waitingLeader' | 'failed' | 'unknown';
export interface LaunchStage {
  state: 'notNeeded' | 'running' | 'started' | 'failed';
  code?: string;
}
export interface InviteAcceptance {
  invite: PartyInvite;
  join: { state: JoinState };
  launch: LaunchStage;
}
export interface FriendRequestResult {
  outcome: 'requested' | 'alreadyRequested' | 'accepted' | 'alreadyFriends' | 'done';
  player: Player;
}

export const LIST_KINDS = ['friends', 'requests', 'blocks', 'settings', 'invites'] as const;
export type ListKind = (typeof LIST_KINDS)[number];

export interface SocialLists {
  friends: FriendList | null;
  requests: FriendRequests | null;
  blocks: BlockList | null;
  settings: SocialSettings | null;
  invites: PartyInvites | null;
}
