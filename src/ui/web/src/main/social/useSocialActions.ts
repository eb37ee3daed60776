import { useCallback, useMemo, useRef } from 'react';
import { socialApi } from '../../shared/api';
import { socialFailure } from '../../shared/api/callFailure';
import { with_, without, type ActionResult } from './socialData';
import { LIST_KINDS, type InviteAcceptance, type ListKind } from './socialTypes';
import type { SocialLoad } from './useSocialLists';

/** Failures after which the lists an action touched are read again at once. */
const RELOAD_FORCED: ReadonlySet<string> = new Set(['PLAYER_NOT_FOUND', 'REQUEST_NOT_FOUND', 'INVITE_NOT_FOUND', 'INVITE_CLOSED', 'NOT_FRIENDS']);

/**
 * The player's social actions: each marked busy while it runs and followed by a read of the lists
 * it changes (forced when the service says the list was out of date).
 */
export function useSocialActions(
  { gen, waits, update, loadHidden, refresh }: SocialLoad,
  onInviteAccepted?: (inviteId: string, acceptance: InviteAcceptance) => void,
) {
  const accepted = useRef(onInviteAccepted);
  accepted.current = onInviteAccepted;

  const retrySession = useCallback(async () => {
    await socialApi.retrySession();
    waits.current = {};
    await refresh(LIST_KINDS, true);
  }, [refresh]);

  const dismiss = useCallback(
    (inviteId: string) => {
      update(gen.current, (d) => ({ ...d, dismissed: with_(d.dismissed, inviteId) }));
    },
    [update],
  );

  const run = useCallback(
    async <T,>(key: string, call: () => Promise<T>, reload: readonly ListKind[], onValue?: (v: T) => void): Promise<ActionResult<T>> => {
      const g = gen.current;
      update(g, (d) => ({ ...d, busy: with_(d.busy, key) }));
      try {
        const value = await call();
        if (g === gen.current) {
          onValue?.(value);
          void refresh(reload, false);
        }
        return { ok: true, value };
      } catch (e) {
        const failure = socialFailure(e);
        if (g === gen.current) {
          if (failure.code === 'SOCIAL_NOT_SERVED') loadHidden();
          if (RELOAD_FORCED.has(failure.code)) void refresh(reload, true);
        }
        return { ok: false, failure };
      } finally {
        update(g, (d) => ({ ...d, busy: without(d.busy, key) }));
      }
    },
    [loadHidden, refresh, update],
  );

  const actions = useMemo(
    () => ({
      sendFriendRequest: (name: string) => run('add', () => socialApi.sendFriendRequest(name), ['requests', 'friends']),
      acceptFriendRequest: (id: string) => run(`friend:${id}`, () => socialApi.acceptFriendRequest(id), ['requests', 'friends']),
      deleteFriendRequest: (id: string) => run(`friend:${id}`, () => socialApi.deleteFriendRequest(id), ['requests']),
      removeFriend: (id: string) => run(`friend:${id}`, () => socialApi.removeFriend(id), ['friends', 'invites']),
      block: (id: string) => run(`friend:${id}`, () => socialApi.block(id), ['friends', 'requests', 'blocks', 'invites']),
      unblock: (id: string) => run(`friend:${id}`, () => socialApi.unblock(id), ['blocks']),
      setPresenceHidden: (hidden: boolean) => run('settings', () => socialApi.setPresenceHidden(hidden), ['settings']),
      sendPartyInvite: (id: string) => run(`invite-to:${id}`, () => socialApi.sendPartyInvite(id), ['invites']),
      acceptInvite: (id: string) => {
        const g = gen.current;
        return run(
          `accept:${id}`,
          () => socialApi.acceptPartyInvite(id) as Promise<InviteAcceptance>,
          ['invites'],
          (value) => {
            update(g, (d) => ({ ...d, joins: { ...d.joins, [id]: value.join.state }, launches: { ...d.launches, [id]: value.launch } }));
            accepted.current?.(id, value);
          },
        );
      },
      declineInvite: (id: string) => run(`decline:${id}`, () => socialApi.declinePartyInvite(id), ['invites']),
      cancelInvite: (id: string) => run(`cancel:${id}`, () => socialApi.cancelPartyInvite(id), ['invites']),
    }),
    [run, update],
  );

  return { retrySession, dismiss, ...actions };
}
