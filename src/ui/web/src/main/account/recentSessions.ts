// The account page's recent game sessions: how a row reads, and the play time they add up to.

export interface RecentSession {
  id: string;
  startedAt: string;
  exitedAt: string | null;
  exitCode: number | null;
  channel: string;
}

export function readSessions(reply: unknown): RecentSession[] {
  if (!Array.isArray(reply)) return [];
  const out: RecentSession[] = [];
  for (const v of reply) {
    if (typeof v !== 'object' || v === null) continue;
    const o = v as Record<string, unknown>;
    if (typeof o.id !== 'string' || typeof o.startedAt !== 'string') continue;
    out.push({
      id: o.id,
      startedAt: o.startedAt,
      exitedAt: typeof o.exitedAt === 'string' ? o.exitedAt : null,
      exitCode: typeof o.exitCode === 'number' && Number.isInteger(o.exitCode) && o.exitCode >= 0 ? o.exitCode : null,
      channel: typeof o.channel === 'string' ? o.channel : '',
    });
  }
  return out;
}

const ms = (text: string | null): number | null => {
  if (text === null) return null;
  const v = new Date(text).getTime();
  return Number.isNaN(v) ? null : v;
};

/** Whole hours and remaining minutes over the ended sessions with a positive duration. */
export function playTime(sessions: readonly RecentSession[]): { hours: number; minutes: number } {
  let total = 0;
  for (const s of sessions) {
    const start = ms(s.startedAt);
    const end = ms(s.exitedAt);
    if (start !== null && end !== null && end - start > 0) total += end - start;
  }
  const minutes = Math.floor(total / 60_000);
  return { hours: Math.floor(minutes / 60), minutes: minutes % 60 };
}

export type Tone = 'live' | 'neutral' | 'good' | 'warn' | 'bad';

/** The status of a row: its text key, parameters and tone. */
export function sessionStatus(s: RecentSession, liveRow: boolean): { key: string; params?: Record<string, string>; tone: Tone } {
  if (s.exitCode === null || s.exitedAt === null) return liveRow ? { key: 'sessions.playing', tone: 'live' } : { key: 'sessions.noExit', tone: 'neutral' };
  const code = s.exitCode >>> 0;
  const hex = '0x' + code.toString(16).toUpperCase();
  if (code === 0) return { key: 'sessions.closed', tone: 'good' };
  if (code === 58113) return { key: 'sessions.guard', tone: 'warn' };
  if (code === 58114) return { key: 'sessions.launcherClosed', tone: 'neutral' };
  if (code === 58116) return { key: 'sessions.signOut', tone: 'neutral' };
  if (code >= 3221225472) return { key: 'sessions.crashed', params: { code: hex }, tone: 'bad' };
  if (code > 65535) return { key: 'sessions.exitedHex', params: { code: hex }, tone: 'neutral' };
  return { key: 'sessions.exited', params: { code: String(code) }, tone: 'neutral' };
}

/** The rounded minutes a row lasted (up to now for a live row), or null when it cannot be told. */
export function sessionMinutes(s: RecentSession, liveRow: boolean, now = Date.now()): number | null {
  const start = ms(s.startedAt);
  const end = s.exitedAt !== null ? ms(s.exitedAt) : liveRow ? now : null;
  if (start === null || end === null || end < start) return null;
  // Under a minute stays under a minute even where rounding would make it one.
  const minutes = (end - start) / 60_000;
  return minutes < 1 ? 0 : Math.round(minutes);
}
