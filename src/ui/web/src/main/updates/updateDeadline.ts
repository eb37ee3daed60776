import { readJson, writeItem } from '../../shared/storage';

export const LAUNCHER_UPDATE_SEEN_KEY = 'quillmor.launcherUpdateSeen.v1';
export const POSTPONE_DAYS = 7;
const DAY_MS = 86_400_000;

/**
 * When a postponed launcher update installs anyway: 7 days after the running version was first
 * seen. The first sight of every version is stored whatever the switch says; null while the
 * switch is on.
 */
export function launcherUpdateDeadline(runningVersion: string, autoUpdate: boolean, now = Date.now()): number | null {
  const raw = readJson(LAUNCHER_UPDATE_SEEN_KEY);
  const o = typeof raw === 'object' && raw !== null && !Array.isArray(raw) ? (raw as Record<string, unknown>) : {};
  let at = typeof o.at === 'number' && Number.isFinite(o.at) && o.runningVersion === runningVersion ? o.at : null;
  if (at === null || at > now) {
    at = now;
    writeItem(LAUNCHER_UPDATE_SEEN_KEY, JSON.stringify({ runningVersion, at }));
  }
  return autoUpdate ? null : at + POSTPONE_DAYS * DAY_MS;
}

/** Whole days left until the deadline, rounded up, at least 1. */
export function daysLeft(deadline: number, now = Date.now()): number {
  return Math.max(1, Math.ceil((deadline - now) / DAY_MS));
}
