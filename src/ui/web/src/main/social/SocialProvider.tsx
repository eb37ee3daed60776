import { createContext, useContext, type ReactNode } from 'react';
import { GRAVEWIND } from '../../shared/catalog';
import { useAuth } from '../auth/AuthProvider';
import { useLibrary } from '../library/useLibrary';
import type { ActionResult, SocialData } from './socialData';
import type { InviteAcceptance, ListKind } from './socialTypes';
import { useSocialActions } from './useSocialActions';
import { useSocialLists } from './useSocialLists';
import { useSocialPolling } from './useSocialPolling';

export type { ActionResult } from './socialData';
export { AWAIT_ANSWERED_MS, INVITES_IDLE_MS, INVITES_PANEL_MS, LISTS_PANEL_MS, PENDING_REQUEST_MS } from './useSocialPolling';

/** The social world as the screens read it, with what they can do. */
export interface SocialValue extends Omit<SocialData, 'gen'> {
  enabled: boolean;
  badgeCount: number;
  registerPanel: () => () => void;
  refresh: (lists: readonly ListKind[], forced: boolean) => Promise<void>;
  retrySession: () => Promise<void>;
  dismiss: (inviteId: string) => void;
  sendFriendRequest: (name: string) => Promise<ActionResult>;
  acceptFriendRequest: (playerId: string) => Promise<ActionResult>;
  deleteFriendRequest: (playerId: string) => Promise<ActionResult>;
  removeFriend: (playerId: string) => Promise<ActionResult>;
  block: (playerId: string) => Promise<ActionResult>;
  unblock: (playerId: string) => Promise<ActionResult>;
  setPresenceHidden: (hidden: boolean) => Promise<ActionResult>;
  sendPartyInvite: (playerId: string) => Promise<ActionResult>;
  acceptInvite: (inviteId: string) => Promise<ActionResult>;
  declineInvite: (inviteId: string) => Promise<ActionResult>;
  cancelInvite: (inviteId: string) => Promise<ActionResult>;
}

const SocialContext = createContext<SocialValue | null>(null);

export function useSocial(): SocialValue {
  const v = useContext(SocialContext);
  if (!v) throw new Error('useSocial must be used within SocialProvider');
  return v;
}

/**
 * The player's social world in the one live game, for the signed-in account: polls the lists,
 * keeps what it received, runs the player's actions and reloads what they change. It sends
 * nothing unless an account is signed in and its library holds the game. `onInviteAccepted`
 * hears of every accepted party invite (the play screens follow the game start from there).
 */
export function SocialProvider({
  children,
  onInviteAccepted,
}: {
  children: ReactNode;
  onInviteAccepted?: (inviteId: string, acceptance: InviteAcceptance) => void;
}) {
  const { account, onSessionError } = useAuth();
  const accountId = account?.accountId ?? null;
  const library = useLibrary();
  const enabled = accountId !== null && library.status === 'ready' && library.has(GRAVEWIND);

  const lists = useSocialLists(accountId, enabled, onSessionError);
  const registerPanel = useSocialPolling(lists, accountId, enabled);
  const actions = useSocialActions(lists, onInviteAccepted);
  const { shown, refresh } = lists;

  const received = shown.lists.invites?.received ?? [];
  const badgeCount = received.filter((i) => i.status === 'pending').length + (shown.lists.requests?.incoming.length ?? 0);

  const value: SocialValue = {
    ...shown,
    enabled,
    badgeCount: enabled ? badgeCount : 0,
    registerPanel,
    refresh,
    ...actions,
  };
  return <SocialContext.Provider value={value}>{children}</SocialContext.Provider>;
}
