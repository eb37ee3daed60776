import { useCallback, useMemo, useSyncExternalStore } from 'react';
import { gamesApi } from '../../shared/api';
import { core_error_message } from '../../shared/errors/messages';
import { useGameStates } from '../providers/GameStatesProvider';

// The last play message of each game, page-wide, so every place with a Play button tells the same.
let notes: ReadonlyMap<string, string> = new Map();
const listeners = new Set<() => void>();
function setNote(gameId: string, text: string | null): void {
  const next = new Map(notes);
  if (text === null) next.delete(gameId);
  else next.set(gameId, text);
  notes = next;
  for (const l of [...listeners]) l();
}
const subscribeNotes = (l: () => void) => {
  listeners.add(l);
  return () => {
    listeners.delete(l);
  };
};
const readNotes = () => notes;

export function resetPlayNotesForTest(): void {
  notes = new Map();
}

/**
 * Playing a game: the play action, the last play message of a game and whether it runs (from the
 * game states). A success is not shown: the running state arrives with the next game-states read.
 */
export function usePlay() {
  const states = useGameStates();
  const shown = useSyncExternalStore(subscribeNotes, readNotes, readNotes);
  const play = useCallback(async (gameId: string) => {
    setNote(gameId, null);
    try {
      await gamesApi.play(gameId);
    } catch (e) {
      setNote(gameId, core_error_message(e));
    }
  }, []);
  return useMemo(
    () => ({
      play,
      note: (gameId: string): string | null => shown.get(gameId) ?? null,
      runs: (gameId: string): boolean => states.some((s) => s.gameId === gameId && s.running === true),
    }),
    [play, shown, states],
  );
}
