import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { send } from '../../shared/api/declare';
import { standaloneRows } from '../../shared/api/standalone';
import { parse_core_error } from '../../shared/errors/messages';
import { useServers } from './ServersProvider';
import { startPolling } from '../../shared/polling';
import type { NativeServerStatus } from '../../generated/interface';

export type Health = 'checking' | 'online' | 'degraded' | 'unreachable';

export interface ServerStatusValue {
  health: Health;
  checkedAt: number | null;
  refreshing: boolean;
  supportedChangelist: unknown;
  /** The last check failed because the launcher has no backend to ask for this server (the
   * official server and realms): nothing was sent, so no connection was lost either. */
  unserved: boolean;
  /** The last check was refused before anything was sent: the local server's warning is not
   * accepted yet, so its status is not known either. */
  warningFirst: boolean;
  refresh: () => void;
}

export const STATUS_POLL_MS = 45_000;
export const STATUS_MIN_AGE_MS = 30_000;

const START: ServerStatusValue = {
  health: 'checking',
  checkedAt: null,
  refreshing: false,
  supportedChangelist: null,
  unserved: false,
  warningFirst: false,
  refresh: () => undefined,
};

/** The core's answer for a server that resolves to no backend it could ask. */
export const NO_BACKEND_CODE = 'CORE_AUTH_CANT_REACH_SERVICE';
/** The core's answer for a local server whose warning is not accepted yet. */
export const WARNING_FIRST_CODE = 'CORE_SERVERS_WARNING_FIRST';
const ServerStatusContext = createContext<ServerStatusValue>(START);

interface Held {
  health: Health;
  checkedAt: number | null;
  refreshing: boolean;
  supportedChangelist: unknown;
  unserved: boolean;
  warningFirst: boolean;
}

/** The backend answered: up, or answering but not up. */
function readHealth(reply: unknown): Health {
  const o = typeof reply === 'object' && reply !== null ? (reply as Record<string, unknown>) : {};
  return o.online === true ? 'online' : 'degraded';
}

export function ServerStatusProvider({ children }: { children: ReactNode }) {
  const { serverId, selected } = useServers();
  // A local server is asked only once its warning is accepted: the acceptance starts a fresh check.
  const acknowledged = selected?.acknowledged === true;
  const [held, setHeld] = useState<Held>({ health: 'checking', checkedAt: null, refreshing: false, supportedChangelist: null, unserved: false, warningFirst: false });
  const generation = useRef(0);
  const inFlight = useRef(false);
  const lastCheck = useRef<number | null>(null);
  const refreshRef = useRef<(forced: boolean) => void>(() => undefined);

  useEffect(() => {
    const gen = ++generation.current;
    inFlight.current = false;
    lastCheck.current = null;
    setHeld({ health: 'checking', checkedAt: null, refreshing: false, supportedChangelist: null, unserved: false, warningFirst: false });

    const check = (forced: boolean) => {
      if (gen !== generation.current || inFlight.current) return;
      if (!forced) {
        if (document.visibilityState === 'hidden') return;
        if (lastCheck.current !== null && Date.now() - lastCheck.current <= STATUS_MIN_AGE_MS) return;
      }
      inFlight.current = true;
      setHeld((h) => ({ ...h, refreshing: true }));
      const done = (next: Partial<Held>) => {
        // A reply for an earlier server is dropped.
        if (gen !== generation.current) return;
        inFlight.current = false;
        lastCheck.current = Date.now();
        setHeld((h) => ({ ...h, ...next, refreshing: false, checkedAt: lastCheck.current }));
      };
      send(standaloneRows.getServerStatus, serverId).then(
        (reply) => {
          const o: Partial<NativeServerStatus> = typeof reply === 'object' && reply !== null ? reply : {};
          done({ health: readHealth(reply), supportedChangelist: o.supportedBuildChangelist ?? null, unserved: false, warningFirst: false });
        },
        // A failed check means the backend could not be reached; the changelist stays.
        (e: unknown) => {
          const code = parse_core_error(e)?.code;
          done({ health: 'unreachable', unserved: code === NO_BACKEND_CODE, warningFirst: code === WARNING_FIRST_CODE });
        },
      );
    };
    refreshRef.current = check;
    check(true);
    const stopPolling = startPolling(() => check(false), STATUS_POLL_MS, { now: false });
    const onWake = () => check(false);
    window.addEventListener('focus', onWake);
    document.addEventListener('visibilitychange', onWake);
    return () => {
      generation.current++;
      stopPolling();
      window.removeEventListener('focus', onWake);
      document.removeEventListener('visibilitychange', onWake);
    };
  }, [serverId, acknowledged]);

  const refresh = useCallback(() => refreshRef.current(true), []);
  const value = useMemo(() => ({ ...held, refresh }), [held, refresh]);
  return <ServerStatusContext.Provider value={value}>{children}</ServerStatusContext.Provider>;
}

export function useServerStatus(): ServerStatusValue {
  return useContext(ServerStatusContext);
}
