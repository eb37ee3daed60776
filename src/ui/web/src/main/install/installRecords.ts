// The base install's records as the core sends them: the job's snapshot (the progress event and
// the reply of the start, resume, repair and pause commands), the space check of a folder and the
// install overview. A record that does not read is treated as absent, never half shown. The
// records are the core's declared ones (generated).
import type * as R from '../../generated/interface';

export type InstallJobState = R.BaseInstallProgress['state'];
export type InstallMode = R.BaseInstallProgress['mode'];
export type InstallPhase = R.BaseInstallProgress['phase'];

/** What the screens read of the job's snapshot. */
export type InstallSnapshot = Pick<
  R.BaseInstallProgress,
  'state' | 'mode' | 'gameDir' | 'phase' | 'downloadDone' | 'downloadTotal' | 'hashDone' | 'hashTotal' | 'speed' | 'etaSeconds' | 'round' | 'cdn' | 'error'
>;

export type InstallSpace = R.InstallSpace;
export type PendingInstall = R.PendingInstallView;

export interface InstallOverview {
  installBytes: number;
  downloadBytes: number;
  defaultFolder: InstallSpace | null;
  pending: PendingInstall | null;
  job: InstallSnapshot | null;
}

type Rec = Record<string, unknown>;
const asRecord = (v: unknown): Rec | null => (typeof v === 'object' && v !== null && !Array.isArray(v) ? (v as Rec) : null);
const count = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) && v >= 0 ? v : null);
const oneOf = <T extends string>(v: unknown, values: readonly T[]): T | null =>
  typeof v === 'string' && (values as readonly string[]).includes(v) ? (v as T) : null;

const STATES: readonly InstallJobState[] = ['running', 'pausing', 'paused', 'failed', 'done'];
const MODES: readonly InstallMode[] = ['install', 'repair'];
const PHASES: readonly InstallPhase[] = ['preparing', 'checking', 'allocating', 'downloading', 'verifying', 'finishing'];

export function readSnapshot(v: unknown): InstallSnapshot | null {
  const o = asRecord(v);
  if (!o) return null;
  const state = oneOf(o.state, STATES);
  const mode = oneOf(o.mode, MODES);
  const phase = oneOf(o.phase, PHASES);
  const figures = [o.downloadDone, o.downloadTotal, o.hashDone, o.hashTotal, o.speed, o.round].map(count);
  if (!state || !mode || !phase || typeof o.gameDir !== 'string' || figures.some((f) => f === null)) return null;
  const [downloadDone, downloadTotal, hashDone, hashTotal, speed, round] = figures as number[];
  const eta = o.etaSeconds === null || o.etaSeconds === undefined ? null : count(o.etaSeconds);
  return {
    state,
    mode,
    gameDir: o.gameDir,
    phase,
    downloadDone: downloadDone!,
    downloadTotal: downloadTotal!,
    hashDone: hashDone!,
    hashTotal: hashTotal!,
    speed: speed!,
    etaSeconds: eta,
    round: round!,
    cdn: typeof o.cdn === 'string' ? o.cdn : '',
    error: typeof o.error === 'string' && o.error !== '' ? o.error : null,
  };
}

export function readSpace(v: unknown): InstallSpace | null {
  const o = asRecord(v);
  if (!o || typeof o.gameDir !== 'string' || count(o.requiredBytes) === null) return null;
  if (typeof o.enoughSpace !== 'boolean' || typeof o.hasGame !== 'boolean') return null;
  return {
    gameDir: o.gameDir,
    freeBytes: count(o.freeBytes),
    requiredBytes: o.requiredBytes as number,
    enoughSpace: o.enoughSpace,
    hasGame: o.hasGame,
  };
}

function readPending(v: unknown): PendingInstall | null {
  const o = asRecord(v);
  const mode = oneOf(o?.mode, MODES);
  if (!o || !mode || typeof o.gameDir !== 'string') return null;
  return { gameDir: o.gameDir, mode, downloadDone: count(o.downloadDone) ?? 0, downloadTotal: count(o.downloadTotal) ?? 0 };
}

export function readOverview(v: unknown): InstallOverview | null {
  const o = asRecord(v);
  if (!o) return null;
  const installBytes = count(o.installBytes);
  const downloadBytes = count(o.downloadBytes);
  if (installBytes === null || downloadBytes === null) return null;
  return {
    installBytes,
    downloadBytes,
    defaultFolder: readSpace(o.defaultFolder),
    pending: readPending(o.pending),
    job: readSnapshot(o.job),
  };
}

/** A job counts as active while it runs or is pausing. */
export const isActive = (job: InstallSnapshot | null | undefined): boolean =>
  job?.state === 'running' || job?.state === 'pausing';

/**
 * An install of the game that was paused and waits to be continued: the record on disk (even
 * after a restart) or the pause of this run. One that failed here is not paused but stopped, and
 * a repair leaves the game installed.
 */
export const isInstallPaused = (overview: InstallOverview | null | undefined, job: InstallSnapshot | null | undefined): boolean =>
  !isActive(job) && job?.state !== 'failed' && (overview?.pending?.mode === 'install' || (job?.mode === 'install' && job.state === 'paused'));
