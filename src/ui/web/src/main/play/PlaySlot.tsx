import { useMemo, type ReactNode } from 'react';
import { catalogEntry, currentPlatform, hasModule } from '../../shared/catalog';
import { useI18n } from '../../shared/i18n/useI18n';
import { useGameName } from '../gamename/GameNameProvider';
import { GameScreenSlotsContext, useGameScreenSlots } from '../library/screenSlots';
import { blockedPlayText } from '../maintenance/describeMaintenance';
import { useMaintenance } from '../maintenance/maintenanceStore';
import { PlayControl } from './PlayControl';
import { usePlayController } from './usePlayController';

/** One place's Play button: its own controller, the game's maintenance and its name guard. */
function PlacePlayControl({ gameId, variant }: { gameId: string; variant: 'hero' | 'cover' }) {
  const { t, locale } = useI18n();
  const names = useGameName();
  const entry = catalogEntry(gameId);
  const name = entry ? t(entry.nameKey) : gameId;
  const play = usePlayController(hasModule(entry, 'gamename', 'gamename.v1') ? names.guardPlay : undefined);
  const records = useMaintenance([gameId]);
  const blockedText = blockedPlayText(records[gameId], name, new Date(), t, locale);
  return (
    <PlayControl
      gameId={gameId}
      name={name}
      play={play}
      variant={variant}
      entry={entry}
      platform={currentPlatform()}
      maintenance={{ blocked: blockedText !== null, text: blockedText }}
    />
  );
}

/** Puts the Play button into the places the library and the game page keep for it. */
export function PlaySlotProvider({ children }: { children: ReactNode }) {
  const outer = useGameScreenSlots();
  const value = useMemo(
    () => ({
      ...outer,
      playControl: (gameId: string, variant: 'hero' | 'cover' = 'hero') => <PlacePlayControl gameId={gameId} variant={variant} />,
    }),
    [outer],
  );
  return <GameScreenSlotsContext.Provider value={value}>{children}</GameScreenSlotsContext.Provider>;
}
