// How a Play button reads: which games may be played, what the update view makes of the button,
// the notes under it, and what a refused play leaves behind. Pure, so every place that shows a
// Play button reads the same rules.
import { REPAIR_CODES } from '../../shared/errors/coreErrorTable';
import { parse_core_error } from '../../shared/errors/messages';
import { GRAVEWIND } from '../../shared/catalog';

type Rec = Record<string, unknown>;
const asRecord = (v: unknown): Rec | null => (typeof v === 'object' && v !== null && !Array.isArray(v) ? (v as Rec) : null);

export const UPDATING_CODE = 'CORE_GAME_UPDATING';

export interface TextRef {
  key: string;
  params?: Record<string, string | number>;
}

/** The ids of the games whose launch adapter is enabled, from `game_adapters_status`. */
export function enabledGames(reply: unknown): ReadonlySet<string> {
  const out = new Set<string>();
  if (!Array.isArray(reply)) return out;
  for (const v of reply) {
    const o = asRecord(v);
    if (o && typeof o.gameId === 'string' && o.enabled === true) out.add(o.gameId);
  }
  return out;
}

/** What a catalog entry tells about playing it. */
export interface PlayableEntry {
  section?: 'live' | 'soon';
  platforms?: readonly string[];
}

const OS_NAMES: Record<string, string> = { windows: 'Windows', macos: 'macOS', linux: 'Linux' };

/** May the game be played here: yes, or no with its reason. */
export function playability(
  gameId: string,
  entry: PlayableEntry | null,
  enabled: ReadonlySet<string>,
  platform: string,
): { playable: boolean; reason: TextRef | null } {
  if (entry?.section === 'soon') return { playable: false, reason: { key: 'game.play.reason.unreleased' } };
  const platforms = entry?.platforms ?? [];
  if (platforms.length > 0 && !platforms.includes(platform)) {
    const first = platforms[0]!;
    return { playable: false, reason: { key: 'game.play.reason.os', params: { os: OS_NAMES[first] ?? first } } };
  }
  if (enabled.has(gameId)) return { playable: true, reason: null };
  return { playable: false, reason: { key: 'game.play.reason.tickets' } };
}

/** The view's record when it is an enabled update view, else null. */
export function enabledView(view: unknown): Rec | null {
  const v = asRecord(view);
  return v && v.enabled === true ? v : null;
}

export type UpdateButton = { kind: 'updating'; percent: number } | { kind: 'update' } | null;

/** What the update view makes of a Play button: an update to start, one applying, or nothing. */
export function updateButtonState(view: unknown): UpdateButton {
  const v = enabledView(view);
  if (!v) return null;
  if (v.button === 'updating') {
    const p = typeof v.percent === 'number' && Number.isFinite(v.percent) ? Math.round(v.percent) : 0;
    return { kind: 'updating', percent: Math.min(100, Math.max(0, p)) };
  }
  if (v.button === 'update') return { kind: 'update' };
  return null;
}

/** An update runs: a job, or the button shows the update applying. */
export function updateActive(view: unknown): boolean {
  const v = enabledView(view);
  return !!v && ((v.job !== undefined && v.job !== null) || v.button === 'updating');
}

const pausedCode = (v: Rec): string | null => (typeof v.paused === 'string' && v.paused !== '' ? v.paused : null);

/**
 * The update notes under a large Play button, in order. A paused update shows the error that
 * paused it when the view names one (as a `failure` to translate).
 */
export function updateNotes(view: unknown): Array<TextRef | { failure: string }> {
  const v = enabledView(view);
  if (!v) return [];
  const notices = Array.isArray(v.notices) ? v.notices : [];
  const out: Array<TextRef | { failure: string }> = [];
  if (v.closeGame === true) out.push({ key: 'game.update.closeGame' });
  if (notices.includes('expired')) out.push({ key: 'game.update.notice.expired' });
  if (notices.includes('staleFeed')) out.push({ key: 'game.update.notice.stale' });
  if (notices.includes('paused')) {
    const code = pausedCode(v);
    out.push(code ? { failure: code } : { key: 'game.update.notice.paused' });
  }
  if (notices.includes('informational')) out.push({ key: 'game.update.notice.informational' });
  return out;
}

/** The one short note of a cover's Play button. */
export function coverNote(view: unknown, hasPlayNote: boolean): TextRef | { failure: string } | null {
  const update = updateButtonState(view);
  if (update?.kind === 'updating') return { key: 'game.update.updating', params: { percent: update.percent } };
  if (update?.kind === 'update') return { key: 'game.update.action' };
  const v = enabledView(view);
  if (!v) return null;
  if (v.closeGame === true) return { key: 'game.update.closeGame' };
  const code = pausedCode(v);
  if (code && !hasPlayNote) return { failure: code };
  return null;
}

export interface ButtonModel {
  label: TextRef;
  /** The accessible name, when it differs from the label. */
  aria: TextRef | null;
  disabled: boolean;
  action: 'play' | 'update';
}

/** The Play button, in its order of precedence: running, update offered, update applying, play. */
export function playButton(input: {
  name: string;
  running: boolean;
  update: UpdateButton;
  playable: boolean;
  blocked: boolean;
  busy: boolean;
  soon: boolean;
}): ButtonModel {
  const { name, running, update, playable, blocked, busy, soon } = input;
  const held = !playable || blocked || busy;
  if (running) return { label: { key: 'game.play.running' }, aria: { key: 'game.play.runningAria', params: { name } }, disabled: true, action: 'play' };
  if (update?.kind === 'update') return { label: { key: 'game.update.action' }, aria: null, disabled: held, action: 'update' };
  if (update?.kind === 'updating') {
    return { label: { key: 'game.update.updating', params: { percent: update.percent } }, aria: null, disabled: true, action: 'play' };
  }
  return { label: { key: soon ? 'game.play.soon' : 'game.play' }, aria: { key: 'game.play.aria', params: { name } }, disabled: held, action: 'play' };
}

/** The last play message of a place: a refusal to translate, or the repair that runs. */
export interface PlayNote {
  gameId: string;
  failure: unknown;
  repairing: boolean;
  /** The update view's read number when play met an update that runs first. */
  updateMark: number | null;
  repair: boolean;
}

export interface PendingResume {
  gameId: string;
  sawJob: boolean;
}

export type PressKind = 'player' | 'update' | 'auto';

/** The code text of a refusal; a non-text answer has none. */
export const failureCode = (failure: unknown): string | null => (typeof failure === 'string' ? failure : null);

/** The note a refused play or update start leaves, and the resume it sets up. */
export function noteAfterFailure(
  gameId: string,
  failure: unknown,
  press: PressKind,
  viewRead: number,
): { note: PlayNote; pending: PendingResume | null; rereadView: boolean } {
  const code = failureCode(failure);
  const updating = gameId === GRAVEWIND && code !== null && parse_core_error(code)?.code === UPDATING_CODE;
  return {
    note: {
      gameId,
      failure,
      repairing: false,
      updateMark: updating ? viewRead : null,
      // The code's first part decides, whatever details follow it.
      repair: gameId === GRAVEWIND && code !== null && REPAIR_CODES.has(code.trim().split(/\s/, 1)[0] ?? ''),
    },
    pending: updating && press === 'player' ? { gameId, sawJob: false } : null,
    rereadView: updating,
  };
}

/**
 * After a refusal that an update must come before: once the view was read again, an update that
 * still runs marks the resume as having seen a job; an update that no longer runs ends the wait,
 * and Play is pressed again when a job was seen and it applied.
 */
export function resumeStep(
  note: PlayNote | null,
  pending: PendingResume | null,
  view: unknown,
  viewRead: number,
): { kind: 'wait' } | { kind: 'sawJob' } | { kind: 'end'; replay: string | null } {
  if (!note || note.updateMark === null || viewRead <= note.updateMark) return { kind: 'wait' };
  if (updateActive(view)) return pending && !pending.sawJob ? { kind: 'sawJob' } : { kind: 'wait' };
  const applied = asRecord(view)?.lastJob === 'applied';
  return { kind: 'end', replay: pending && pending.sawJob && applied ? pending.gameId : null };
}
