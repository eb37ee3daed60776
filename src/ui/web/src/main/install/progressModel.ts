import type { InstallSnapshot } from './installRecords';

export interface ProgressModel {
  headingKey: string;
  hashing: boolean;
  done: number;
  total: number;
  /** 0 to 1. */
  fraction: number;
  /** No percentage and no counts: the size of the step is not known. */
  indeterminate: boolean;
  /** Shown only while bytes move and the core measured a rate. */
  speed: number | null;
  /** Shown only once the rate is known. */
  etaSeconds: number | null;
  round: number | null;
}

const HASHING = new Set(['checking', 'verifying']);
const UNSIZED = new Set(['preparing', 'allocating', 'finishing']);

/** What the progress block shows of one snapshot; every figure comes from the core's record. */
export function progressModel(job: InstallSnapshot): ProgressModel {
  const hashing = HASHING.has(job.phase);
  const done = hashing ? job.hashDone : job.downloadDone;
  const total = hashing ? job.hashTotal : job.downloadTotal;
  const downloading = job.phase === 'downloading';
  const rateKnown = downloading && job.speed > 0;
  return {
    headingKey: job.state === 'pausing' ? 'gameInstall.phase.pausing' : `gameInstall.phase.${job.phase}`,
    hashing,
    done,
    total,
    fraction: total > 0 ? Math.min(done / total, 1) : 0,
    indeterminate: total === 0 || UNSIZED.has(job.phase),
    speed: rateKnown ? job.speed : null,
    etaSeconds: rateKnown && job.etaSeconds !== null ? job.etaSeconds : null,
    round: downloading && job.round > 0 ? job.round : null,
  };
}

/**
 * The time left, not translated: hours and two-digit minutes from an hour on, minutes from a
 * minute on, else seconds (at least one).
 */
export function installTimeText(seconds: number): string {
  const s = Math.max(0, seconds);
  if (s >= 3600) {
    const minutes = Math.round(s / 60);
    return `${Math.floor(minutes / 60)} h ${String(minutes % 60).padStart(2, '0')} min`;
  }
  if (s >= 60) return `${Math.round(s / 60)} min`;
  return `${Math.max(1, Math.round(s))} s`;
}

/** How long no byte may arrive before the block says the server stopped sending. */
export const STALL_MS = 5_000;

/** The last time the download moved: the count it had then, and when that was. */
export interface Movement {
  done: number;
  at: number;
  /** The run it belongs to (its folder and mode), so a new run starts its own measure. */
  run: string;
}

/**
 * Follows one snapshot after another: answers the movement kept and whether the download stands
 * still, i.e. a running download whose count has not changed for `STALL_MS`.
 */
export function followMovement(prev: Movement | null, job: InstallSnapshot, now: number): { movement: Movement; stalled: boolean } {
  const run = `${job.mode}:${job.gameDir}`;
  const downloading = job.phase === 'downloading' && job.state === 'running';
  if (!downloading || !prev || prev.run !== run || prev.done !== job.downloadDone) {
    return { movement: { done: job.downloadDone, at: now, run: downloading ? run : '' }, stalled: false };
  }
  return { movement: prev, stalled: now - prev.at >= STALL_MS && job.downloadDone < job.downloadTotal };
}
