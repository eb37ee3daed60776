import { createContext, useContext, type ReactNode } from 'react';

/**
 * Places the library and game screens keep for pieces of other screens: the shared play control
 * (play screens) and the credit conversion section and balance (store screens). Each is absent
 * until its screen provides it.
 */
export interface GameScreenSlots {
  /** `cover` on a library card, `hero` (the default) on the game page. */
  playControl?: (gameId: string, variant?: 'hero' | 'cover') => ReactNode;
  convertSection?: (gameId: string) => ReactNode;
  convertBalance?: number | null;
}

export const GameScreenSlotsContext = createContext<GameScreenSlots>({});
export const useGameScreenSlots = () => useContext(GameScreenSlotsContext);
