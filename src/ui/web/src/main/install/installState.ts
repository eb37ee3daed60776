import { useCallback, useEffect, useRef, useSyncExternalStore } from 'react';
import { EVENTS, installOverview, subscribe } from '../../shared/api';
import { isActive, readOverview, readSnapshot, type InstallOverview, type InstallSnapshot } from './installRecords';

export const INSTALL_PROGRESS_EVENT = EVENTS.gameInstallProgress;

interface Cached {
  overview: InstallOverview | null;
  job: InstallSnapshot | null;
}

// Shared by every mounted install panel and repair section, and kept while none is mounted, so a
// panel opened later starts from the last known values.
let cached: Cached = { overview: null, job: null };
const listeners = new Set<() => void>();

function store(next: Partial<Cached>): void {
  cached = { ...cached, ...next };
  for (const l of [...listeners]) l();
}

const subscribeCache = (l: () => void) => {
  listeners.add(l);
  return () => {
    listeners.delete(l);
  };
};
const readCache = () => cached;

/** Asks the core for the overview; a failure keeps what is cached and answers null. */
export async function refreshInstallOverview(): Promise<InstallOverview | null> {
  let reply: unknown;
  try {
    reply = await installOverview();
  } catch {
    return null;
  }
  const overview = readOverview(reply);
  if (!overview) return null;
  store({ overview, job: overview.job });
  return overview;
}

/** Keeps a command's reply (start, resume, repair, pause) as the job; the last stored one wins. */
export function trackInstallJob(reply: unknown): void {
  const job = readSnapshot(reply);
  if (job) store({ job });
}

export function resetInstallStateForTest(): void {
  cached = { overview: null, job: null };
}

// One subscription to the progress event while any panel is mounted: each payload is judged once
// against the job before it, whatever the number of panels.
const finishers = new Set<{ current: ((payload: InstallSnapshot) => void) | undefined }>();
let stopEvents: (() => void) | null = null;

function onProgress(payload: unknown): void {
  const next = readSnapshot(payload);
  if (!next) return;
  const wasActive = isActive(cached.job);
  store({ job: next });
  if (isActive(next)) return;
  void refreshInstallOverview();
  if (wasActive || next.state === 'done') for (const f of [...finishers]) f.current?.(next);
}

function watch(finished: { current: ((payload: InstallSnapshot) => void) | undefined }): () => void {
  finishers.add(finished);
  stopEvents ??= subscribe(INSTALL_PROGRESS_EVENT, onProgress);
  return () => {
    finishers.delete(finished);
    if (finishers.size === 0 && stopEvents) {
      stopEvents();
      stopEvents = null;
    }
  };
}

/**
 * The cached overview and job, kept current by the progress event while mounted; the overview is
 * read once on mount. When a job stops (any state but running or pausing) the overview is read
 * again, and `onFinished` hears the payload when the job was active before it or has just
 * finished.
 */
export function useInstallState(onFinished?: (payload: InstallSnapshot) => void) {
  const { overview, job } = useSyncExternalStore(subscribeCache, readCache, readCache);
  const finished = useRef(onFinished);
  finished.current = onFinished;

  useEffect(() => {
    void refreshInstallOverview();
    return watch(finished);
  }, []);

  const refresh = useCallback(() => refreshInstallOverview(), []);
  const track = useCallback((reply: unknown) => trackInstallJob(reply), []);
  return { overview, job, refresh, track };
}
