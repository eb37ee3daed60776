import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { send } from '../../shared/api/declare';
import { standaloneRows } from '../../shared/api/standalone';
import { useAuth } from '../auth/AuthProvider';

export interface Policy {
  channel?: string;
  [key: string]: unknown;
}

export interface PolicyValue {
  policy: Policy | null;
  refreshPolicy: () => Promise<Policy | null>;
}

const PolicyContext = createContext<PolicyValue | null>(null);

// The account's policy asks for no server: the argument goes as null.
const fetchPolicy = () => send(standaloneRows.getPolicy, null);

export function PolicyProvider({ children }: { children: ReactNode }) {
  const { status, account } = useAuth();
  const accountId = status === 'signedIn' && account ? account.accountId : null;
  const [policy, setPolicy] = useState<Policy | null>(null);
  const generation = useRef(0);
  const inFlight = useRef<{ gen: number; promise: Promise<Policy | null> } | null>(null);
  const currentId = useRef<string | null>(null);

  const refreshPolicy = useCallback((): Promise<Policy | null> => {
    if (currentId.current === null) return Promise.resolve(null);
    const gen = generation.current;
    if (inFlight.current && inFlight.current.gen === gen) return inFlight.current.promise;
    const promise = fetchPolicy().then(
      (reply) => {
        const value = typeof reply === 'object' && reply !== null ? (reply as Policy) : null;
        if (gen === generation.current) setPolicy(value);
        return gen === generation.current ? value : null;
      },
      () => null,
    );
    const entry = { gen, promise };
    inFlight.current = entry;
    void promise.finally(() => {
      if (inFlight.current === entry) inFlight.current = null;
    });
    return promise;
  }, []);

  useEffect(() => {
    generation.current++;
    currentId.current = accountId;
    inFlight.current = null;
    setPolicy(null);
    if (accountId !== null) void refreshPolicy();
  }, [accountId, refreshPolicy]);

  const value = useMemo(() => ({ policy, refreshPolicy }), [policy, refreshPolicy]);
  return <PolicyContext.Provider value={value}>{children}</PolicyContext.Provider>;
}

/** The policy where a screen may stand outside the provider (no policy is then available). */
export function useOptionalPolicy(): PolicyValue | null {
  return useContext(PolicyContext);
}

export function usePolicy(): PolicyValue {
  const v = useContext(PolicyContext);
  if (!v) throw new Error('usePolicy must be used within PolicyProvider');
  return v;
}
