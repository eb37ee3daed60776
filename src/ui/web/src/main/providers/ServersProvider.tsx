import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { acknowledgeLocalServer, listServers, officialPlay, selectServer } from '../../shared/api';
import { LocalServerWarning } from './LocalServerWarning';
import { startPolling } from '../../shared/polling';
import type { NativeOfficialPlay, ServerView } from '../../generated/interface';

/** A row of the server list as the core answers it. */
export type ServerEntry = ServerView;

/** Whether the official network lets the player in, as the core answers it. */
export type OfficialPlay = NativeOfficialPlay;

export interface ServersValue {
  ready: boolean;
  servers: readonly ServerEntry[];
  selected: ServerEntry | null;
  needsAck: boolean;
  serverId: string | null;
  officialNetwork: boolean;
  officialPlay: OfficialPlay | null;
  sync: (list: unknown) => void;
  select: (serverId: string) => Promise<void>;
  openWarning: (serverId: string) => void;
}

export const OFFICIAL_PLAY_POLL_MS = 60_000;

const START: ServersValue = {
  ready: true,
  servers: [],
  selected: null,
  needsAck: false,
  serverId: null,
  officialNetwork: true,
  officialPlay: null,
  sync: () => undefined,
  select: () => Promise.resolve(),
  openWarning: () => undefined,
};

const ServersContext = createContext<ServersValue>(START);

function readList(list: unknown): ServerEntry[] {
  if (!Array.isArray(list)) return [];
  return list.filter((e): e is ServerEntry => typeof e === 'object' && e !== null && typeof (e as ServerEntry).id === 'string');
}

export function ServersProvider({ children }: { children: ReactNode }) {
  const [servers, setServers] = useState<ServerEntry[]>([]);
  const [ready, setReady] = useState(false);
  const [play, setPlay] = useState<OfficialPlay | null>(null);
  const [warningFor, setWarningFor] = useState<string | null>(null);
  const warned = useRef(new Set<string>());

  const sync = useCallback((list: unknown) => setServers(readList(list)), []);

  useEffect(() => {
    let live = true;
    listServers().then(
      (list) => live && setServers(readList(list)),
      () => live && setServers([]),
    ).finally(() => live && setReady(true));
    // Official play is sent on every tick, even while an earlier ask is still out.
    const poll = () =>
      officialPlay().then(
        (v) => live && setPlay(typeof v === 'object' && v !== null ? (v as OfficialPlay) : null),
        () => live && setPlay(null),
      );
    const stopPolling = startPolling(poll, OFFICIAL_PLAY_POLL_MS);
    return () => {
      live = false;
      stopPolling();
    };
  }, []);

  const selected = servers.find((s) => s.selected === true) ?? null;

  // The warning is due once per local server id for the life of the page, until acknowledged.
  useEffect(() => {
    if (!selected || selected.kind !== 'local' || selected.acknowledged === true) return;
    if (warned.current.has(selected.id)) return;
    warned.current.add(selected.id);
    setWarningFor(selected.id);
  }, [selected]);

  const openWarning = useCallback(
    (serverId: string) => {
      const entry = servers.find((s) => s.id === serverId);
      if (entry && entry.kind === 'local') setWarningFor(serverId);
    },
    [servers],
  );

  const select = useCallback(async (serverId: string) => sync(await selectServer(serverId)), [sync]);

  const value = useMemo<ServersValue>(
    () => ({
      ready,
      servers,
      selected,
      needsAck: selected !== null && selected.kind === 'local' && selected.acknowledged !== true,
      serverId: selected?.id ?? null,
      officialNetwork: selected ? selected.kind !== 'local' : true,
      officialPlay: play,
      sync,
      select,
      openWarning,
    }),
    [ready, servers, selected, play, sync, select, openWarning],
  );

  const warningEntry = warningFor ? servers.find((s) => s.id === warningFor && s.kind === 'local') : undefined;
  return (
    <ServersContext.Provider value={value}>
      {children}
      {warningEntry && (
        <LocalServerWarning
          server={warningEntry}
          onAgree={async (remember) => {
            const list = await acknowledgeLocalServer(warningEntry.id, remember);
            sync(list);
            setWarningFor(null);
          }}
          onClose={() => setWarningFor(null)}
        />
      )}
    </ServersContext.Provider>
  );
}

export function useServers(): ServersValue {
  return useContext(ServersContext);
}
