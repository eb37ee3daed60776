import { useCallback, useEffect, useRef, useState } from 'react';
import { startPolling } from '../../shared/polling';
import { documentHidden, RATE_LIMIT_DEFAULT_SECS } from './socialData';
import type { SocialLoad } from './useSocialLists';

export const INVITES_PANEL_MS = 15_000;
export const INVITES_IDLE_MS = 30_000;
export const LISTS_PANEL_MS = 60_000;
/**
 * While a request the player sent waits for its answer, friends and requests are read forced this
 * often, so an accepted request turns into a friend within seconds; the core's forced window keeps
 * the service to one read of each per ten seconds.
 */
export const PENDING_REQUEST_MS = 5_000;
/** How long a request that left the requests list is still awaited in the friends list. */
export const AWAIT_ANSWERED_MS = 30_000;

/**
 * When the lists are read: the invites always (faster while a social panel is on screen), every
 * list while a panel is, and friends and requests often while a request the player sent waits for
 * its answer. Answers the panels' registration.
 */
export function useSocialPolling({ shown, unavailableRef, loadHidden, load, refresh }: SocialLoad, accountId: string | null, enabled: boolean) {
  const [panels, setPanels] = useState(0);

  // The hidden operations, once the features are on.
  useEffect(() => {
    if (enabled) loadHidden();
  }, [enabled, accountId, loadHidden]);

  // The invites loop: faster while a panel is on screen, held back by a rate limit.
  const panelsRef = useRef(panels);
  panelsRef.current = panels;
  const stopped = shown.unavailable;
  useEffect(() => {
    if (!enabled || stopped) return;
    let live = true;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const round = async () => {
      const failure = documentHidden() ? null : await load('invites', false);
      if (!live || unavailableRef.current) return;
      const base = panelsRef.current > 0 ? INVITES_PANEL_MS : INVITES_IDLE_MS;
      const limited = failure?.code === 'RATE_LIMITED' ? (failure.retryAfterSecs ?? RATE_LIMIT_DEFAULT_SECS) * 1000 : 0;
      timer = setTimeout(() => void round(), Math.max(base, limited));
    };
    void round();
    const onVisible = () => {
      if (!documentHidden()) void load('invites', false);
    };
    document.addEventListener('visibilitychange', onVisible);
    return () => {
      live = false;
      if (timer) clearTimeout(timer);
      document.removeEventListener('visibilitychange', onVisible);
    };
  }, [enabled, stopped, accountId, load]);

  // While a panel is on screen: every list once, then friends and requests every minute.
  const anyPanel = panels > 0;
  useEffect(() => {
    if (!enabled || stopped || !anyPanel) return;
    void refresh(['invites', 'friends', 'requests', 'blocks', 'settings'], false);
    return startPolling(
      () => {
        if (!documentHidden()) void refresh(['friends', 'requests'], false);
      },
      LISTS_PANEL_MS,
      { now: false },
    );
  }, [enabled, stopped, anyPanel, accountId, refresh]);

  // A sent request is answered on the other player's side: read again soon until its player is
  // a friend. The two lists are read one after the other, so the requests may no longer hold it
  // while the friends read before still lacks it; one that left both lists (declined) is awaited
  // a little longer, then no more.
  const awaited = useRef(new Map<string, number | null>());
  const [awaiting, setAwaiting] = useState(false);
  const outgoing = shown.lists.requests?.outgoing;
  const friendItems = shown.lists.friends?.items;
  useEffect(() => {
    const now = Date.now();
    const map = awaited.current;
    for (const p of outgoing ?? []) map.set(p.playerId, null);
    for (const [id, gone] of [...map]) {
      if (friendItems?.some((f) => f.playerId === id) || (gone !== null && now - gone > AWAIT_ANSWERED_MS)) map.delete(id);
      else if (gone === null && !(outgoing ?? []).some((p) => p.playerId === id)) map.set(id, now);
    }
    setAwaiting(map.size > 0);
  }, [outgoing, friendItems]);
  useEffect(() => {
    awaited.current = new Map();
    setAwaiting(false);
  }, [accountId]);
  useEffect(() => {
    if (!enabled || stopped || !anyPanel || !awaiting) return;
    return startPolling(
      () => {
        if (!documentHidden()) void refresh(['friends', 'requests'], true);
      },
      PENDING_REQUEST_MS,
      { now: false },
    );
  }, [enabled, stopped, anyPanel, awaiting, accountId, refresh]);

  const registerPanel = useCallback(() => {
    setPanels((n) => n + 1);
    let done = false;
    return () => {
      if (done) return;
      done = true;
      setPanels((n) => Math.max(0, n - 1));
    };
  }, []);

  return registerPanel;
}
