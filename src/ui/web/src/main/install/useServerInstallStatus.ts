import { useCallback, useEffect, useRef, useState } from 'react';
import { getInstallStatus } from '../../shared/api';

/** What the install screens' hosts read of the selected server's installation status. */
export interface InstallStatusView {
  located: boolean;
  serverKind: string | null;
  runtimeManaged: boolean;
}

type Rec = Record<string, unknown>;

export function readInstallStatus(v: unknown): InstallStatusView | null {
  if (typeof v !== 'object' || v === null || Array.isArray(v)) return null;
  const o = v as Rec;
  if (typeof o.located !== 'boolean') return null;
  return {
    located: o.located,
    serverKind: typeof o.serverKind === 'string' ? o.serverKind : null,
    runtimeManaged: o.runtimeManaged === true,
  };
}

/**
 * The selected server's installation status, read on mount and on `reload`; unknown (null) until
 * a read succeeds. `set` takes a status another command answered (the folder pick).
 */
export function useServerInstallStatus() {
  const [status, setStatus] = useState<InstallStatusView | null>(null);
  const seq = useRef(0);
  const live = useRef(true);
  const reload = useCallback(() => {
    const mine = ++seq.current;
    getInstallStatus().then(
      (reply) => {
        if (live.current && mine === seq.current) setStatus(readInstallStatus(reply));
      },
      () => undefined,
    );
  }, []);
  const set = useCallback((reply: unknown) => {
    const read = readInstallStatus(reply);
    if (!read) return;
    seq.current++;
    setStatus(read);
  }, []);
  useEffect(() => {
    live.current = true;
    reload();
    return () => {
      live.current = false;
    };
  }, [reload]);
  return { status, reload, set };
}
