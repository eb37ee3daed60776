import { GRAVEWIND } from '../catalog';
import { effectiveAutoUpdate, updatePrefs } from '../prefs/updatePrefs';
import { downloadsViewStore } from './downloadsApi';
import { EVENTS, subscribe } from './events';
import { gamesApi } from './gamesApi';
import { gameUpdateViewStore } from './gameUpdateView';
import { startPolling } from '../polling';

export const FAST_POLL_MS = 1000;
export const SLOW_POLL_MS = 5000;
export const GAME_STATES_REFRESH_EVENT = 'qlm:game-states-refresh';

type Rec = Record<string, unknown>;
const asRecord = (v: unknown): Rec | null => (typeof v === 'object' && v !== null && !Array.isArray(v) ? (v as Rec) : null);

/** Work is visible while an update runs or a download is moving bytes or installing them. */
export function workVisible(updateView: unknown, downloadsView: unknown): boolean {
  const u = asRecord(updateView);
  if (u && u.enabled === true && ((u.job !== undefined && u.job !== null) || u.button === 'updating')) return true;
  const active = asRecord(asRecord(downloadsView)?.active);
  return active?.state === 'downloading' || active?.state === 'installing';
}

function summary(updateView: unknown): string {
  const u = asRecord(updateView);
  if (!u) return 'off';
  return JSON.stringify([u.enabled, u.button, u.paused, u.jobsFinished]);
}

/**
 * Keeps the update and download views fresh while the shell is shown: refreshes on start, on every
 * "game-update-changed" (the downloads view also on every "game-install-progress"), and on a timer that runs fast only while work is visible. It also hands the
 * game's update preferences to the core and tells the game states to re-read when the update
 * summary changes. Returns the function that stops it.
 */
export function startGameUpdateWatcher(win: Window = window): () => void {
  let stopped = false;
  let sinceRefresh = 0;
  const refreshBoth = () => {
    sinceRefresh = 0;
    gameUpdateViewStore.refresh();
    downloadsViewStore.refresh();
  };
  // One tick a second: refresh at once while work is visible, else every fifth tick.
  const ticks = SLOW_POLL_MS / FAST_POLL_MS;
  const stopPolling = startPolling(
    () => {
      if (stopped) return;
      sinceRefresh++;
      if (sinceRefresh >= ticks || workVisible(gameUpdateViewStore.current, downloadsViewStore.current)) refreshBoth();
    },
    FAST_POLL_MS,
    { now: false },
  );

  let lastSummary: string | null = null;
  const onUpdateView = () => {
    if (!gameUpdateViewStore.loaded) return;
    const next = summary(gameUpdateViewStore.current);
    if (lastSummary !== null && next !== lastSummary) win.dispatchEvent(new Event(GAME_STATES_REFRESH_EVENT));
    lastSummary = next;
  };
  const stopView = gameUpdateViewStore.subscribe(onUpdateView);

  let sentPrefs: string | null = null;
  const sendPrefs = () => {
    const prefs = updatePrefs.get();
    const autoUpdate = effectiveAutoUpdate(prefs, GRAVEWIND);
    const key = `${autoUpdate}|${prefs.speedLimitMbps}`;
    if (key === sentPrefs) return;
    sentPrefs = key;
    gamesApi.updatePrefs(autoUpdate, prefs.speedLimitMbps, false).catch(() => undefined);
  };
  const stopPrefs = updatePrefs.subscribe(sendPrefs);

  sendPrefs();
  refreshBoth();
  const stopEvent = subscribe(EVENTS.gameUpdateChanged, refreshBoth);
  // The install panel follows the base install's progress events; the queue's screens (footer,
  // sidebar card, downloads page) read the downloads view again at each one, so every screen
  // shows the same step of the install at the same moment.
  const stopInstall = subscribe(EVENTS.gameInstallProgress, () => downloadsViewStore.refresh());
  return () => {
    stopped = true;
    stopPolling();
    stopEvent();
    stopInstall();
    stopView();
    stopPrefs();
  };
}
