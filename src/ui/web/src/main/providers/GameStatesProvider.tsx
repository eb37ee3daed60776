import { createContext, useContext, useEffect, useState, type ReactNode } from 'react';
import { EVENTS, GAME_STATES_REFRESH_EVENT, gamesApi, subscribe } from '../../shared/api';
import { startPolling } from '../../shared/polling';
import type { CommandReplies } from '../../generated/interface';

/** A game's row of the core's game_states answer. */
export type GameState = CommandReplies['game_states'][number];

export const GAME_STATES_POLL_MS = 5000;

const GameStatesContext = createContext<GameState[] | null>(null);

export function GameStatesProvider({ children }: { children: ReactNode }) {
  const [states, setStates] = useState<GameState[]>([]);
  useEffect(() => {
    let live = true;
    let inFlight = false;
    let followUp = false;
    const read = () => {
      if (document.visibilityState === 'hidden') return;
      inFlight = true;
      gamesApi
        .states()
        .then(
          (reply) => live && Array.isArray(reply) && setStates(reply as GameState[]),
          () => undefined,
        )
        .finally(() => {
          inFlight = false;
          if (live && followUp) {
            followUp = false;
            read();
          }
        });
    };
    // Triggers other than the timer remember one follow-up while a read is out.
    const trigger = () => {
      if (inFlight) followUp = true;
      else read();
    };
    const tick = () => {
      if (!inFlight) read();
    };
    trigger();
    const stopPolling = startPolling(tick, GAME_STATES_POLL_MS, { now: false });
    window.addEventListener('focus', trigger);
    document.addEventListener('visibilitychange', trigger);
    window.addEventListener(GAME_STATES_REFRESH_EVENT, trigger);
    const stopEvent = subscribe(EVENTS.gameRunChanged, trigger);
    return () => {
      live = false;
      stopPolling();
      window.removeEventListener('focus', trigger);
      document.removeEventListener('visibilitychange', trigger);
      window.removeEventListener(GAME_STATES_REFRESH_EVENT, trigger);
      stopEvent();
    };
  }, []);
  return <GameStatesContext.Provider value={states}>{children}</GameStatesContext.Provider>;
}

export function useGameStates(): GameState[] {
  const v = useContext(GameStatesContext);
  if (!v) throw new Error('useGameStates must be used within GameStatesProvider');
  return v;
}
