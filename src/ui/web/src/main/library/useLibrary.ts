import { useCallback, useEffect, useState } from 'react';
import { libraryStore, type LibrarySnapshot } from '../../shared/api/libraryApi';
import { useAuth } from '../auth/AuthProvider';

export interface LibraryView extends LibrarySnapshot {
  accountId: string | null;
  has: (gameId: string) => boolean;
  add: (gameId: string, choice?: 'new' | 'existing' | null) => Promise<unknown>;
  remove: (gameId: string) => Promise<unknown>;
}

const NONE: LibrarySnapshot = { status: 'loading', entries: [] };

/**
 * The signed-in account's library. A screen that uses it reads the list again when it opens and
 * when the account changes; while the store belongs to another owner it sees no entries.
 */
export function useLibrary({ load = true }: { load?: boolean } = {}): LibraryView {
  const { account } = useAuth();
  const accountId = account?.accountId ?? null;
  const read = useCallback(() => (accountId ? libraryStore.snapshot(accountId) : NONE), [accountId]);
  const [snapshot, setSnapshot] = useState(read);
  useEffect(() => {
    setSnapshot(read());
    const stop = libraryStore.subscribe(() => setSnapshot(read()));
    if (accountId && load) void libraryStore.load(accountId);
    return stop;
  }, [accountId, load, read]);
  const add = useCallback(
    async (gameId: string, choice?: 'new' | 'existing' | null) => (accountId ? libraryStore.add(accountId, gameId, choice) : null),
    [accountId],
  );
  const remove = useCallback(async (gameId: string) => (accountId ? libraryStore.remove(accountId, gameId) : undefined), [accountId]);
  const has = useCallback((gameId: string) => snapshot.entries.some((e) => e.gameId === gameId), [snapshot]);
  return { ...snapshot, accountId, has, add, remove };
}
