import { catalogEntry } from '../../shared/catalog';
import type { GameState } from '../providers/GameStatesProvider';

export const CARD_STATES = ['checking', 'installed', 'notInstalled', 'updateAvailable', 'needsAttention', 'running', 'comingSoon', 'installing', 'installPaused'] as const;
export type CardState = (typeof CARD_STATES)[number];

type Rec = Record<string, unknown>;
const asRecord = (v: unknown): Rec | null => (typeof v === 'object' && v !== null && !Array.isArray(v) ? (v as Rec) : null);

/**
 * A catalog game's state for the cards, from the game states list: an unreleased game is coming
 * soon; without an entry yet the state is still being checked.
 */
export function cardState(states: readonly GameState[], gameId: string): CardState {
  if (catalogEntry(gameId)?.section === 'soon') return 'comingSoon';
  const entry = states.find((s) => s.gameId === gameId);
  if (!entry) return 'checking';
  if (entry.running) return 'running';
  const button = asRecord(entry.update)?.button;
  if (button === 'repair') return 'needsAttention';
  if (!entry.installed) return 'notInstalled';
  if (button === 'update') return 'updateAvailable';
  return 'installed';
}

/**
 * A game that is not installed while its install runs shows that it is being installed; while
 * its install waits to be continued, that it is paused.
 */
export const withInstall = (state: CardState, installing: boolean, paused = false): CardState =>
  state !== 'notInstalled' ? state : installing ? 'installing' : paused ? 'installPaused' : state;

/** The states the library's "installed" tab counts. */
export const INSTALLED_STATES: ReadonlySet<CardState> = new Set(['installed', 'updateAvailable', 'needsAttention', 'running']);
