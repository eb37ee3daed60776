import { SocialCallError, socialFailure } from './callFailure';
import * as c from './checks/socialChecks';
import { cmd, flag, send } from './declare';
import { wrappedSend, type Area } from './wrapped';

const social: Area = { failure: socialFailure, error: (f) => new SocialCallError(f), badReply: 'INVALID_RESPONSE' };

export const socialRows = {
  friends: cmd('native_social_friends', flag('forced')),
  requests: cmd('native_social_requests', flag('forced')),
  blocks: cmd('native_social_blocks', flag('forced')),
  settings: cmd('native_social_settings', flag('forced')),
  invites: cmd('native_social_invites', flag('forced')),
  hidden: cmd('native_social_hidden'),
  sendFriendRequest: cmd('native_social_send_friend_request', 'displayName'),
  acceptFriendRequest: cmd('native_social_accept_friend_request', 'playerId'),
  deleteFriendRequest: cmd('native_social_delete_friend_request', 'playerId'),
  removeFriend: cmd('native_social_remove_friend', 'playerId'),
  block: cmd('native_social_block', 'playerId'),
  unblock: cmd('native_social_unblock', 'playerId'),
  setPresenceHidden: cmd('native_social_set_presence_hidden', 'hidden'),
  sendPartyInvite: cmd('native_social_send_party_invite', 'playerId'),
  acceptPartyInvite: cmd('native_social_accept_party_invite', 'inviteId'),
  declinePartyInvite: cmd('native_social_decline_party_invite', 'inviteId'),
  cancelPartyInvite: cmd('native_social_cancel_party_invite', 'inviteId'),
  retrySession: cmd('native_module_session_retry'),
} as const;

const r = socialRows;
const w = <T = unknown>(check: ((v: unknown) => boolean) | null, row: (typeof r)[keyof typeof r], ...v: unknown[]) =>
  wrappedSend<T>(social, check, row, ...v);

export const socialApi = {
  friends: (forced?: boolean) => w(c.friendsReply, r.friends, forced),
  requests: (forced?: boolean) => w(c.requestsReply, r.requests, forced),
  blocks: (forced?: boolean) => w(c.blocksReply, r.blocks, forced),
  settings: (forced?: boolean) => w(c.socialSettings, r.settings, forced),
  invites: (forced?: boolean) => w(c.invitesReply, r.invites, forced),
  hidden: () => w<string[]>(c.hiddenList, r.hidden),
  sendFriendRequest: (displayName: string) => w(c.friendRequestOutcome, r.sendFriendRequest, displayName),
  acceptFriendRequest: (playerId: string) => w(null, r.acceptFriendRequest, playerId),
  deleteFriendRequest: (playerId: string) => w(null, r.deleteFriendRequest, playerId),
  removeFriend: (playerId: string) => w(null, r.removeFriend, playerId),
  block: (playerId: string) => w(null, r.block, playerId),
  unblock: (playerId: string) => w(null, r.unblock, playerId),
  setPresenceHidden: (hidden: boolean) => w(c.socialSettings, r.setPresenceHidden, hidden),
  sendPartyInvite: (playerId: string) => w(c.invite, r.sendPartyInvite, playerId),
  acceptPartyInvite: (inviteId: string) => w(c.inviteAcceptance, r.acceptPartyInvite, inviteId),
  declinePartyInvite: (inviteId: string) => w(c.invite, r.declinePartyInvite, inviteId),
  cancelPartyInvite: (inviteId: string) => w(c.invite, r.cancelPartyInvite, inviteId),
  /** Not wrapped: a failure is ignored and the call resolves with nothing. */
  retrySession: async (): Promise<void> => {
    try {
      await send(r.retrySession);
    } catch {
      /* the module session retries on its own schedule */
    }
  },
};
