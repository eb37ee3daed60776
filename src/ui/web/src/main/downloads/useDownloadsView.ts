import { useMemo, useSyncExternalStore } from 'react';
import { downloadsViewStore, gameUpdateViewStore } from '../../shared/api';
import { readDownloadsView, type DownloadsView } from './downloadsRecords';

/** When the interface was loaded, in whole Unix seconds: the footer counts completions from it. */
export const SESSION_START = Math.floor(Date.now() / 1000);

const subscribeDownloads = (l: () => void) => downloadsViewStore.subscribe(l);
const currentDownloads = () => downloadsViewStore.current;
const subscribeUpdate = (l: () => void) => gameUpdateViewStore.subscribe(l);
const currentUpdate = () => gameUpdateViewStore.current;

/** The last applied downloads view (null before the first one). */
export function useDownloadsView(): DownloadsView | null {
  const raw = useSyncExternalStore(subscribeDownloads, currentDownloads, currentDownloads);
  return useMemo(() => readDownloadsView(raw), [raw]);
}

/** The last game update view of the launcher's game, as the core sent it. */
export function useGameUpdateView(): unknown {
  return useSyncExternalStore(subscribeUpdate, currentUpdate, currentUpdate);
}
