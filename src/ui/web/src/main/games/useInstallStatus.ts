import { useCallback, useEffect, useRef, useState } from 'react';
import { getInstallStatus } from '../../shared/api';

/** What the library screens read of the installation status of the selected server. */
export interface InstallStatusView {
  located: boolean;
  serverKind: string | null;
}

type Rec = Record<string, unknown>;

export function readInstallStatus(v: unknown): InstallStatusView | null {
  if (typeof v !== 'object' || v === null || Array.isArray(v)) return null;
  const o = v as Rec;
  if (typeof o.located !== 'boolean') return null;
  return { located: o.located, serverKind: typeof o.serverKind === 'string' ? o.serverKind : null };
}

/**
 * The installation status of the selected server, read when the screen opens and again on
 * `reload`; a failed read leaves the status unknown (null) and keeps its failure in `error`.
 * `set` takes a status another command answered (the folder pick).
 */
export function useInstallStatus() {
  const [status, setStatus] = useState<InstallStatusView | null>(null);
  const [error, setError] = useState<unknown>(null);
  const seq = useRef(0);
  const live = useRef(true);
  const reload = useCallback(() => {
    const mine = ++seq.current;
    getInstallStatus().then(
      (reply) => {
        if (!live.current || mine !== seq.current) return;
        const read = readInstallStatus(reply);
        setStatus(read);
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
    live.current = true;
    reload();
    return () => {
      live.current = false;
    };
  }, [reload]);
  return { status, error, reload, set };
}
