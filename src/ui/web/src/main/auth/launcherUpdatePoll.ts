import { launcherUpdateStore, updaterCheck } from '../../shared/api';
import { startPolling } from '../../shared/polling';

export const LAUNCHER_UPDATE_POLL_MS = 30 * 60_000;

/** Asks the updater at once and every 30 minutes; only a found update changes the store. */
export function startLauncherUpdatePoll(): () => void {
  let stopped = false;
  const check = () =>
    updaterCheck().then(
      (update) => {
        if (!stopped && update) launcherUpdateStore.set(update);
      },
      () => undefined,
    );
  const stopPolling = startPolling(() => void check(), LAUNCHER_UPDATE_POLL_MS);
  return () => {
    stopped = true;
    stopPolling();
  };
}
