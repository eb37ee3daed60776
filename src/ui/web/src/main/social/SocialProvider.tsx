import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { socialApi, type CallFailure } from '../../shared/api';
import { socialFailure } from '../../shared/api/callFailure';
import { GRAVEWIND } from '../../shared/catalog';
import { useAuth } from '../auth/AuthProvider';
import { useLibrary } from '../library/useLibrary';
import { startPolling } from '../../shared/polling';
import {
  LIST_KINDS,
  type InviteAcceptance,
  type JoinState,
  type LaunchStage,
  type ListKind,
  type SocialLists,
} from './socialTypes';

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
const RATE_LIMIT_DEFAULT_SECS = 60;

export type ActionResult<T = unknown> = { ok: true; value: T } | { ok: false; failure: CallFailure };

export interface SocialValue {
  lists: SocialLists;
  enabled: boolean;
  unavailable: boolean;
  errors: Partial<Record<ListKind, CallFailure>>;
  loading: Partial<Record<ListKind, boolean>>;
  hidden: ReadonlySet<string>;
  joins: Readonly<Record<string, JoinState>>;
  launches: Readonly<Record<string, LaunchStage>>;
  dismissed: ReadonlySet<string>;
  busy: ReadonlySet<string>;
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

const LIST_CALLS: Record<ListKind, (forced: boolean) => Promise<unknown>> = {
  friends: socialApi.friends,
  requests: socialApi.requests,
  blocks: socialApi.blocks,
  settings: socialApi.settings,
  invites: socialApi.invites,
};

/** Failures after which the lists an action touched are read again at once. */
const RELOAD_FORCED: ReadonlySet<string> = new Set(['PLAYER_NOT_FOUND', 'REQUEST_NOT_FOUND', 'INVITE_NOT_FOUND', 'INVITE_CLOSED', 'NOT_FRIENDS']);

interface Data {
  /** The account generation the data belongs to. */
  gen: number;
  lists: SocialLists;
  errors: Partial<Record<ListKind, CallFailure>>;
  loading: Partial<Record<ListKind, boolean>>;
  hidden: ReadonlySet<string>;
  joins: Readonly<Record<string, JoinState>>;
  launches: Readonly<Record<string, LaunchStage>>;
  dismissed: ReadonlySet<string>;
  busy: ReadonlySet<string>;
  unavailable: boolean;
}

const EMPTY: Data = {
  gen: 0,
  lists: { friends: null, requests: null, blocks: null, settings: null, invites: null },
  errors: {},
  loading: {},
  hidden: new Set(),
  joins: {},
  launches: {},
  dismissed: new Set(),
  busy: new Set(),
  unavailable: false,
};

const documentHidden = () => document.visibilityState === 'hidden';
const with_ = <T,>(set: ReadonlySet<T>, v: T) => new Set(set).add(v);
const without = <T,>(set: ReadonlySet<T>, v: T) => {
  const next = new Set(set);
  next.delete(v);
  return next;
};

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

  const [data, setData] = useState<Data>(EMPTY);
  const [panels, setPanels] = useState(0);
  const gen = useRef(0);
  const waits = useRef<Partial<Record<ListKind, number>>>({});
  const enabledRef = useRef(enabled);
  enabledRef.current = enabled;
  const unavailableRef = useRef(false);
  const accepted = useRef(onInviteAccepted);
  accepted.current = onInviteAccepted;
  const sessionError = useRef(onSessionError);
  sessionError.current = onSessionError;

  // Another account (or none): everything of the previous one goes at once.
  const owner = useRef(accountId);
  if (owner.current !== accountId) {
    owner.current = accountId;
    gen.current++;
    waits.current = {};
    unavailableRef.current = false;
  }

  const update = useCallback((g: number, change: (d: Data) => Data) => {
    if (g === gen.current) setData((d) => change(d.gen === g ? d : { ...EMPTY, gen: g }));
  }, []);

  const loadHidden = useCallback(() => {
    const g = gen.current;
    socialApi.hidden().then(
      (names) => update(g, (d) => ({ ...d, hidden: new Set(names) })),
      () => undefined,
    );
  }, [update]);

  /** Loads one list; answers the failure it stored (or null). */
  const load = useCallback(
    async (kind: ListKind, forced: boolean): Promise<CallFailure | null> => {
      if (!enabledRef.current || unavailableRef.current) return null;
      const wait = waits.current[kind];
      if (wait !== undefined && Date.now() < wait) return null;
      const g = gen.current;
      update(g, (d) => ({ ...d, loading: { ...d.loading, [kind]: true } }));
      try {
        const value = (await LIST_CALLS[kind](forced)) as SocialLists[ListKind];
        update(g, (d) => {
          const errors = { ...d.errors };
          delete errors[kind];
          return { ...d, lists: { ...d.lists, [kind]: value }, errors };
        });
        return null;
      } catch (e) {
        const failure = socialFailure(e);
        if (g !== gen.current || failure.code === 'SOCIAL_WINDOW_HIDDEN') return null;
        if (failure.code === 'CONSENT_OUTDATED') void sessionError.current(failure);
        if (failure.code === 'RATE_LIMITED') waits.current[kind] = Date.now() + (failure.retryAfterSecs ?? RATE_LIMIT_DEFAULT_SECS) * 1000;
        if (failure.code === 'MODULE_NOT_CONFIGURED') unavailableRef.current = true;
        if (failure.code === 'SOCIAL_NOT_SERVED') loadHidden();
        update(g, (d) => ({
          ...d,
          unavailable: d.unavailable || failure.code === 'MODULE_NOT_CONFIGURED',
          errors: { ...d.errors, [kind]: failure },
        }));
        return failure;
      } finally {
        update(g, (d) => ({ ...d, loading: { ...d.loading, [kind]: false } }));
      }
    },
    [loadHidden, update],
  );

  const refresh = useCallback(
    async (lists: readonly ListKind[], forced: boolean) => {
      await Promise.all(lists.map((k) => load(k, forced)));
    },
    [load],
  );

  // The hidden operations, once the features are on.
  useEffect(() => {
    if (enabled) loadHidden();
  }, [enabled, accountId, loadHidden]);

  // The invites loop: faster while a panel is on screen, held back by a rate limit.
  const panelsRef = useRef(panels);
  panelsRef.current = panels;
  const shown = data.gen === gen.current ? data : { ...EMPTY, gen: gen.current };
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

  const retrySession = useCallback(async () => {
    await socialApi.retrySession();
    waits.current = {};
    await refresh(LIST_KINDS, true);
  }, [refresh]);

  const dismiss = useCallback((inviteId: string) => {
    update(gen.current, (d) => ({ ...d, dismissed: with_(d.dismissed, inviteId) }));
  }, [update]);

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

  const received = shown.lists.invites?.received ?? [];
  const badgeCount = received.filter((i) => i.status === 'pending').length + (shown.lists.requests?.incoming.length ?? 0);

  const value: SocialValue = {
    ...shown,
    enabled,
    badgeCount: enabled ? badgeCount : 0,
    registerPanel,
    refresh,
    retrySession,
    dismiss,
    ...actions,
  };
  return <SocialContext.Provider value={value}>{children}</SocialContext.Provider>;
}
