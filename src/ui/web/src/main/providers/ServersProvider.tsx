import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { acknowledgeLocalServer, listServers, officialPlay } from '../../shared/api';
import { LocalServerWarning } from './LocalServerWarning';

export interface ServerEntry {
  id: string;
  kind: string;
  name?: string;
  realmName?: string;
  backendUrl?: string;
  selected?: boolean;
  acknowledged?: boolean;
  warningRemembered?: boolean;
  [key: string]: unknown;
}

export interface OfficialPlay {
  available?: boolean;
  message?: string | null;
  [key: string]: unknown;
}

export interface ServersValue {
  selected: ServerEntry | null;
  serverId: string | null;
  officialNetwork: boolean;
  officialPlay: OfficialPlay | null;
  sync: (list: unknown) => void;
  openWarning: (serverId: string) => void;
}

export const OFFICIAL_PLAY_POLL_MS = 60_000;

const START: ServersValue = {
  selected: null,
  serverId: null,
  officialNetwork: true,
  officialPlay: null,
  sync: () => undefined,
  openWarning: () => undefined,
};

const ServersContext = createContext<ServersValue>(START);

function readList(list: unknown): ServerEntry[] {
  if (!Array.isArray(list)) return [];
  return list.filter((e): e is ServerEntry => typeof e === 'object' && e !== null && typeof (e as ServerEntry).id === 'string');
}

export function ServersProvider({ children }: { children: ReactNode }) {
  const [servers, setServers] = useState<ServerEntry[]>([]);
  const [play, setPlay] = useState<OfficialPlay | null>(null);
  const [warningFor, setWarningFor] = useState<string | null>(null);
  const warned = useRef(new Set<string>());

  const sync = useCallback((list: unknown) => setServers(readList(list)), []);

  useEffect(() => {
    let live = true;
    listServers().then(
      (list) => live && setServers(readList(list)),
      () => live && setServers([]),
    );
    // Official play is sent on every tick, even while an earlier ask is still out.
    const poll = () =>
      officialPlay().then(
        (v) => live && setPlay(typeof v === 'object' && v !== null ? (v as OfficialPlay) : null),
        () => live && setPlay(null),
      );
    poll();
    const timer = setInterval(poll, OFFICIAL_PLAY_POLL_MS);
    return () => {
      live = false;
      clearInterval(timer);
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

  const value = useMemo<ServersValue>(
    () => ({
      selected,
      serverId: selected?.id ?? null,
      officialNetwork: selected ? selected.kind !== 'local' : true,
      officialPlay: play,
      sync,
      openWarning,
    }),
    [selected, play, sync, openWarning],
  );

  const warningEntry = warningFor ? servers.find((s) => s.id === warningFor) : undefined;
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
