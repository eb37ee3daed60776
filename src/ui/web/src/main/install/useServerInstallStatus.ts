import { useCallback, useEffect, useRef, useState } from 'react';
import { useLiveRef } from '../../shared/hooks/useLiveRef';
import { getInstallStatus } from '../../shared/api';

/** What the screens read of the selected server's installation status (`get_install_status`). */
export interface InstallStatusView {
  located: boolean;
  serverKind: string | null;
  serverId: string | null;
  runtimeManaged: boolean;
  exePath: string | null;
  exeSha256: string | null;
  /** What is wrong with the install, a coded error text. */
  error: string | null;
  targetChangelist: number | null;
}

type Rec = Record<string, unknown>;
const text = (v: unknown): string | null => (typeof v === 'string' && v !== '' ? v : null);

export function readInstallStatus(v: unknown): InstallStatusView | null {
  if (typeof v !== 'object' || v === null || Array.isArray(v)) return null;
  const o = v as Rec;
  if (typeof o.located !== 'boolean') return null;
  return {
    located: o.located,
    serverKind: text(o.serverKind),
    serverId: text(o.serverId),
    // A status that does not say otherwise is of a managed runtime.
    runtimeManaged: o.runtimeManaged !== false,
    exePath: text(o.exePath),
    exeSha256: text(o.exeSha256),
    error: text(o.error),
    targetChangelist: typeof o.targetChangelist === 'number' && Number.isFinite(o.targetChangelist) ? o.targetChangelist : null,
  };
}

export interface ServerInstallStatus {
  /** Unknown (null) until a read succeeds. */
  status: InstallStatusView | null;
  /** The last read's failure while no status is known. */
  error: unknown;
  reload: () => void;
  /** Takes a status another command answered (the folder pick). */
  set: (reply: unknown) => void;
}

/**
 * The selected server's installation status, read on mount and on `reload`. One screen reads it
 * once and hands it to its parts, so they all show the same status; a part handed one reads
 * nothing itself (`enabled` false).
 */
export function useServerInstallStatus(enabled = true): ServerInstallStatus {
  const [status, setStatus] = useState<InstallStatusView | null>(null);
  const [error, setError] = useState<unknown>(null);
  const seq = useRef(0);
  const live = useLiveRef();
  const reload = useCallback(() => {
    const mine = ++seq.current;
    getInstallStatus().then(
      (reply) => {
        if (!live.current || mine !== seq.current) return;
        const read = readInstallStatus(reply);
        // A read that fails keeps the status shown; only without one is the failure told.
        if (read) setStatus(read);
        setError(read ? null : 'unreadable');
      },
      (e: unknown) => {
        if (live.current && mine === seq.current) setError(e ?? 'unknown');
      },
    );
  }, []);
  const set = useCallback((reply: unknown) => {
    const read = readInstallStatus(reply);
    if (!read) return;
    seq.current++;
    setStatus(read);
    setError(null);
  }, []);
  useEffect(() => {
    if (enabled) reload();
  }, [reload, enabled]);
  return { status, error, reload, set };
}
