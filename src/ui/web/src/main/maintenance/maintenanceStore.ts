import { useEffect, useMemo, useSyncExternalStore } from 'react';
import { maintenanceApi } from '../../shared/api';
import { CATALOG } from '../../shared/catalog';
import { startPolling } from '../../shared/polling';

export const MAINTENANCE_POLL_MS = 15_000;

/** A game's maintenance record as the core sends it. */
export interface MaintenanceRecord {
  state: 'none' | 'scheduled' | 'draining' | 'restarting';
  playBlocked: boolean;
  startsAt: string | null;
  endsAt: string | null;
  expectedBackAt: string | null;
  reason: string | null;
}

export type MaintenanceRecords = Readonly<Record<string, MaintenanceRecord | null>>;

type Rec = Record<string, unknown>;
const asRecord = (v: unknown): Rec | null => (typeof v === 'object' && v !== null && !Array.isArray(v) ? (v as Rec) : null);
const textOrNull = (v: unknown) => (typeof v === 'string' ? v : null);
const STATES = ['none', 'scheduled', 'draining', 'restarting'];

/** The record of an answer with status "ok"; anything else reads as no record. */
export function readMaintenanceAnswer(answer: unknown): MaintenanceRecord | null {
  const a = asRecord(answer);
  if (!a || a.status !== 'ok') return null;
  const m = asRecord(a.maintenance);
  if (!m || typeof m.playBlocked !== 'boolean' || typeof m.state !== 'string' || !STATES.includes(m.state)) return null;
  return {
    state: m.state as MaintenanceRecord['state'],
    playBlocked: m.playBlocked,
    startsAt: textOrNull(m.startsAt),
    endsAt: textOrNull(m.endsAt),
    expectedBackAt: textOrNull(m.expectedBackAt),
    reason: textOrNull(m.reason),
  };
}

/** Games whose catalog entry lists a news module; only these are watched. */
export const WATCHED_GAMES: readonly string[] = CATALOG.filter((g) => g.modules.some((m) => m.type === 'news')).map((g) => g.id);

interface Watch {
  watchers: number;
  stop: () => void;
}

/**
 * The maintenance record of every watched game, polled every 15 s while a screen watches it and
 * the window is shown. Subscribers hear of a change only when a record's JSON text changed.
 */
export class MaintenanceStore {
  private records: MaintenanceRecords = {};
  private readonly watches = new Map<string, Watch>();
  // Games whose read still runs. Kept apart from the watches, so a game unwatched and watched
  // again while its read runs still has one read at a time.
  private readonly inFlight = new Set<string>();
  private readonly listeners = new Set<() => void>();
  private readonly onVisible = () => {
    if (document.visibilityState !== 'hidden') for (const id of this.watches.keys()) this.poll(id);
  };

  constructor(private readonly read: (gameId: string) => Promise<unknown> = maintenanceApi.read) {}

  get = (): MaintenanceRecords => this.records;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** Starts watching a game; answers the function that stops this watcher. */
  watch(gameId: string): () => void {
    if (!WATCHED_GAMES.includes(gameId)) return () => undefined;
    const existing = this.watches.get(gameId);
    if (existing) existing.watchers++;
    else {
      if (this.watches.size === 0) document.addEventListener('visibilitychange', this.onVisible);
      const watch = { watchers: 1, stop: () => undefined as void };
      this.watches.set(gameId, watch);
      watch.stop = startPolling(() => this.poll(gameId), MAINTENANCE_POLL_MS);
    }
    let stopped = false;
    return () => {
      if (stopped) return;
      stopped = true;
      this.unwatch(gameId);
    };
  }

  private unwatch(gameId: string): void {
    const w = this.watches.get(gameId);
    if (!w) return;
    if (--w.watchers > 0) return;
    w.stop();
    this.watches.delete(gameId);
    if (this.watches.size === 0) document.removeEventListener('visibilitychange', this.onVisible);
    if (this.records[gameId]) this.store(gameId, null);
  }

  private poll(gameId: string): void {
    if (!this.watches.has(gameId) || this.inFlight.has(gameId) || document.visibilityState === 'hidden') return;
    this.inFlight.add(gameId);
    this.read(gameId)
      .then(
        (answer) => this.store(gameId, readMaintenanceAnswer(answer)),
        () => this.store(gameId, null),
      )
      .finally(() => {
        this.inFlight.delete(gameId);
      });
  }

  private store(gameId: string, record: MaintenanceRecord | null): void {
    // A game no longer watched keeps no record: a late answer is dropped.
    if (record !== null && !this.watches.has(gameId)) return;
    if (JSON.stringify(this.records[gameId] ?? null) === JSON.stringify(record)) return;
    this.records = { ...this.records, [gameId]: record };
    for (const l of [...this.listeners]) l();
  }
}

export const maintenanceStore = new MaintenanceStore();

/** Watches the given games while the calling screen is mounted and answers the records map. */
export function useMaintenance(gameIds: readonly string[] = WATCHED_GAMES, store: MaintenanceStore = maintenanceStore): MaintenanceRecords {
  const key = gameIds.join('\u0000');
  const ids = useMemo(() => (key === '' ? [] : key.split('\u0000')), [key]);
  useEffect(() => {
    const stops = ids.map((id) => store.watch(id));
    return () => stops.forEach((s) => s());
  }, [ids, store]);
  return useSyncExternalStore(store.subscribe, store.get, store.get);
}
