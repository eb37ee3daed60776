import { useMemo, type ReactNode } from 'react';
import { GameScreenSlotsContext, useGameScreenSlots } from '../library/screenSlots';
import { featureOn } from '../shell/navigation';
import { CONVERT_GAMES, ConvertSection } from './ConvertSection';
import { useWalletBalance } from './pay/useWalletBalance';

const convertSection = (gameId: string) => (CONVERT_GAMES.includes(gameId) ? <ConvertSection gameId={gameId} /> : null);

/**
 * Puts the store's pieces into the places the game page keeps for them: the convert and founder
 * section of each game that has one, and the balance its section label shows. Nothing while the
 * wallet is switched off.
 */
export function ConvertSlotProvider({ children }: { children: ReactNode }) {
  const outer = useGameScreenSlots();
  const on = featureOn('wallet');
  const balance = useWalletBalance(on);
  const value = useMemo(() => (on ? { ...outer, convertSection, convertBalance: balance } : outer), [outer, on, balance]);
  return <GameScreenSlotsContext.Provider value={value}>{children}</GameScreenSlotsContext.Provider>;
}
