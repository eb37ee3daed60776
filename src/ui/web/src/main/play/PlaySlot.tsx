import { useCallback, useEffect, useMemo, useState, type ReactNode } from 'react';
import { pickInstallPath } from '../../shared/api';
import { catalogEntry, currentPlatform, GRAVEWIND, hasModule } from '../../shared/catalog';
import { error_text } from '../../shared/errors/messages';
import { useI18n } from '../../shared/i18n/useI18n';
import { useGameName } from '../gamename/GameNameProvider';
import { cardState } from '../games/gameState';
import { playLeadsToInstall, useInstallOpener } from '../install/installLead';
import { isActive, isInstallPaused } from '../install/installRecords';
import { useInstallState } from '../install/installState';
import { useServerInstallStatus } from '../install/useServerInstallStatus';
import { GameScreenSlotsContext, useGameScreenSlots } from '../library/screenSlots';
import { AccountChoiceQuestion } from '../library/StoreLibraryPanel';
import { useAddThenPlay } from '../library/useAddThenPlay';
import { blockedPlayText } from '../maintenance/describeMaintenance';
import { useMaintenance } from '../maintenance/maintenanceStore';
import { useGameStates } from '../providers/GameStatesProvider';
import { PlayControl, type PlayHold } from './PlayControl';
import { usePlayController } from './usePlayController';

/**
 * When Play on the game could only refuse, why, with the way out where the page shows it: a
 * selected local server without its own copy offers to locate it; an install that waits to be
 * continued says so.
 */
function usePlayHold(gameId: string, notInstalled: boolean, installPaused: boolean): PlayHold | null {
  const { t } = useI18n();
  const states = useGameStates();
  const watched = gameId === GRAVEWIND && notInstalled;
  const install = useServerInstallStatus(false);
  const { reload, set } = install;
  // Read again with every game states round while the game is missing, so a server chosen
  // elsewhere counts at once.
  useEffect(() => {
    if (watched) reload();
  }, [watched, states, reload]);
  const [locating, setLocating] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const locate = useCallback(async () => {
    setLocating(true);
    setError(null);
    try {
      set(await pickInstallPath());
    } catch (e) {
      setError(error_text(e));
    } finally {
      setLocating(false);
    }
  }, [set]);
  if (!watched) return null;
  const status = install.status;
  if (status && status.serverKind === 'local' && !status.located) {
    return {
      text: t('library.none.desc'),
      action: { label: t('library.none.locate'), busyLabel: t('library.none.opening'), busy: locating, run: () => void locate() },
      error,
    };
  }
  if (installPaused) return { text: t('game.play.reason.installPaused') };
  return null;
}

/**
 * What every place's Play button shares: its own controller, the game's maintenance, its name
 * guard, and the start itself, which leads a game that is not installed to the install panel
 * (before any name is asked for) instead of playing.
 */
function usePlacePlay(gameId: string) {
  const { t, locale } = useI18n();
  const names = useGameName();
  const states = useGameStates();
  const openInstall = useInstallOpener();
  const entry = catalogEntry(gameId);
  const name = entry ? t(entry.nameKey) : gameId;
  const play = usePlayController(hasModule(entry, 'gamename', 'gamename.v1') ? names.guardPlay : undefined);
  const records = useMaintenance([gameId]);
  const blockedText = blockedPlayText(records[gameId], name, new Date(), t, locale);
  const notInstalled = cardState(states, gameId) === 'notInstalled';
  // While its install runs, the game's Play waits for it instead of pointing at the panel.
  const { job, overview } = useInstallState();
  const installing = notInstalled && gameId === GRAVEWIND && isActive(job);
  const hold = usePlayHold(gameId, notInstalled, isInstallPaused(overview, job));
  const { controller } = play;
  const start = useCallback(async () => {
    if (openInstall && notInstalled && (await playLeadsToInstall())) return openInstall();
    await controller.play(gameId);
  }, [controller, gameId, notInstalled, openInstall]);
  return {
    start,
    props: {
      gameId,
      name,
      play,
      entry,
      platform: currentPlatform(),
      maintenance: { blocked: blockedText !== null, text: blockedText },
      holding: installing,
      hold,
    },
  };
}

/** A library cover's Play button: the game is in the library already. */
function CoverPlayControl({ gameId }: { gameId: string }) {
  const { start, props } = usePlacePlay(gameId);
  return <PlayControl {...props} variant="cover" onPlay={() => void start()} />;
}

/** A hero card's Play button: a game not yet in the library is added first, then played. */
function HeroPlayControl({ gameId }: { gameId: string }) {
  const { start, props } = usePlacePlay(gameId);
  const add = useAddThenPlay(gameId, () => void start());
  return (
    <>
      <PlayControl {...props} variant="hero" holding={add.adding || props.holding} onPlay={add.press} />
      {add.asking && <AccountChoiceQuestion gameId={gameId} busy={add.adding} onChoose={add.choose} />}
      {add.note && (
        <p className={`play-add-note ${add.note.failed ? 'feedback bad' : 'note'}`} role={add.note.failed ? 'alert' : 'status'}>
          {add.note.text}
        </p>
      )}
    </>
  );
}

/** Puts the Play button into the places the library and the game page keep for it. */
export function PlaySlotProvider({ children }: { children: ReactNode }) {
  const outer = useGameScreenSlots();
  const value = useMemo(
    () => ({
      ...outer,
      playControl: (gameId: string, variant: 'hero' | 'cover' = 'hero') =>
        variant === 'hero' ? <HeroPlayControl gameId={gameId} /> : <CoverPlayControl gameId={gameId} />,
    }),
    [outer],
  );
  return <GameScreenSlotsContext.Provider value={value}>{children}</GameScreenSlotsContext.Provider>;
}
