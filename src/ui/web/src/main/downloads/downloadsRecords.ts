// The downloads view as the downloads commands answer it. Items and entries that do not read are
// left out, never shown half. The records are the core's declared ones (generated).
import type * as R from '../../generated/interface';

export type DownloadItemView = R.DownloadItemView;
export type ItemKind = DownloadItemView['kind'];
export type ItemState = DownloadItemView['state'];

export interface CompletedEntry {
  id: number;
  gameId: string;
  /** A missing or unknown kind reads as an update. */
  kind: ItemKind;
  bytes: number;
  completedAt: number;
  version: string | null;
  sequence: number | null;
  channel: string | null;
  files: string[] | null;
  filesChanged: number | null;
}

export type RateSample = R.RateSample;
export type DownloadGraph = R.DownloadGraph;

/** The view with its completed entries read as above. */
export type DownloadsView = Omit<R.DownloadsView, 'completed'> & { completed: CompletedEntry[] };

type Rec = Record<string, unknown>;
const asRecord = (v: unknown): Rec | null => (typeof v === 'object' && v !== null && !Array.isArray(v) ? (v as Rec) : null);
const num = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);
const text = (v: unknown): string | null => (typeof v === 'string' ? v : null);
const KINDS: readonly ItemKind[] = ['install', 'update', 'repair'];
const STATES: readonly ItemState[] = ['downloading', 'installing', 'paused', 'queued', 'waiting'];
const readKind = (v: unknown): ItemKind => (KINDS as readonly unknown[]).includes(v) ? (v as ItemKind) : 'update';

export function readItem(v: unknown): DownloadItemView | null {
  const o = asRecord(v);
  if (!o || typeof o.id !== 'string' || typeof o.gameId !== 'string') return null;
  if (!(STATES as readonly unknown[]).includes(o.state) || !(KINDS as readonly unknown[]).includes(o.kind)) return null;
  return {
    id: o.id,
    gameId: o.gameId,
    kind: o.kind as ItemKind,
    state: o.state as ItemState,
    doneBytes: num(o.doneBytes) ?? 0,
    totalBytes: num(o.totalBytes) ?? 0,
    downloadPercent: num(o.downloadPercent) ?? 0,
    installPercent: num(o.installPercent) ?? 0,
    etaSeconds: num(o.etaSeconds),
    pausable: o.pausable === true,
    reason: text(o.reason) || null,
    version: text(o.version) || null,
    mandatory: o.mandatory === true,
  };
}

export function readCompleted(v: unknown): CompletedEntry | null {
  const o = asRecord(v);
  if (!o || num(o.id) === null || typeof o.gameId !== 'string' || num(o.completedAt) === null) return null;
  return {
    id: o.id as number,
    gameId: o.gameId,
    kind: readKind(o.kind),
    bytes: num(o.bytes) ?? 0,
    completedAt: o.completedAt as number,
    version: text(o.version),
    sequence: num(o.sequence),
    channel: text(o.channel),
    files: Array.isArray(o.files) ? o.files.filter((f): f is string => typeof f === 'string') : null,
    filesChanged: num(o.filesChanged),
  };
}

function readGraph(v: unknown): DownloadGraph {
  const o = asRecord(v) ?? {};
  const samples = Array.isArray(o.samples)
    ? o.samples.flatMap((s) => {
        const r = asRecord(s);
        return r ? [{ net: num(r.net) ?? 0, disk: num(r.disk) ?? 0 }] : [];
      })
    : [];
  return { samples, net: num(o.net) ?? 0, disk: num(o.disk) ?? 0, peakNet: num(o.peakNet) ?? 0 };
}

const list = <T,>(v: unknown, read: (x: unknown) => T | null): T[] =>
  Array.isArray(v) ? v.flatMap((x) => {
    const r = read(x);
    return r ? [r] : [];
  }) : [];

export function readDownloadsView(v: unknown): DownloadsView | null {
  const o = asRecord(v);
  if (!o) return null;
  return {
    active: readItem(o.active),
    queue: list(o.queue, readItem),
    completed: list(o.completed, readCompleted),
    graph: readGraph(o.graph),
    autoUpdate: o.autoUpdate !== false,
  };
}
