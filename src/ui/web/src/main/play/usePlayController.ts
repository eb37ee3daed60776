import { useEffect, useRef, useState, useSyncExternalStore } from 'react';
import { gamesApi, gameUpdateViewStore, installRepair } from '../../shared/api';
import { PlayController, type PlayDeps } from './playController';

/** The core's side of playing, as the screens reach it. */
export function corePlayDeps(guard?: PlayDeps['guard']): PlayDeps {
  return {
    adapters: gamesApi.adapters,
    play: gamesApi.play,
    update: gamesApi.update,
    repair: installRepair,
    view: gameUpdateViewStore,
    guard,
  };
}

/**
 * A play controller for the place that calls it, created when the place is shown and stopped
 * when it goes. `guard` is read at each press, so a later one takes effect.
 */
export function usePlayController(guard?: PlayDeps['guard'], deps?: PlayDeps) {
  const guardRef = useRef(guard);
  const [controller] = useState(
    () => new PlayController(deps ?? corePlayDeps((gameId) => (guardRef.current ? guardRef.current(gameId) : Promise.resolve(true)))),
  );
  guardRef.current = guard;
  useEffect(() => controller.start(), [controller]);
  const snapshot = useSyncExternalStore(controller.subscribe, () => controller.snapshot, () => controller.snapshot);
  return { controller, snapshot };
}

export type PlayControllerHandle = ReturnType<typeof usePlayController>;

const shownView = () => (gameUpdateViewStore.loaded ? gameUpdateViewStore.current : null);

/** The game's update view as the store shows it (null until its first answer). */
export function useUpdateView(): unknown {
  return useSyncExternalStore((l) => gameUpdateViewStore.subscribe(l), shownView, shownView);
}
