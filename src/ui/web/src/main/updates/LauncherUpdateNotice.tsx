import { useCallback, useEffect, useState, useSyncExternalStore } from 'react';
import { launcherUpdateStore, type LauncherUpdate } from '../../shared/api';
import { appVersion } from '../../shared/api/framework';
import { launcherInstallUpdate, launcherUpdateHoldReason, launcherUpdateLastFailure } from '../../shared/api/standalone';
import { Button } from '../../shared/controls';
import { DownloadIcon } from '../../shared/controls/icons';
import { core_error_message, error_text } from '../../shared/errors/messages';
import { useI18n } from '../../shared/i18n/useI18n';
import { updatePrefs } from '../../shared/prefs/updatePrefs';
import { daysLeft, launcherUpdateDeadline } from './updateDeadline';
import { startPolling } from '../../shared/polling';

export const NOTES_CUT = 160;
export const HOLD_POLL_MS = 5000;
const HOLD_CODES = ['CORE_UPDATES_HOLD_BUSY', 'CORE_UPDATES_HOLD_GAME', 'CORE_GAME_INSTALL_UPDATE_HOLD'];
// The largest delay a timer of the web view accepts.
const MAX_TIMER_MS = 2_147_483_647;

/** The first line of the release notes, cut; null when there are none. */
export function notesLine(body: unknown): string | null {
  if (typeof body !== 'string') return null;
  const line = (body.trim().split('\n')[0] ?? '').trim().slice(0, NOTES_CUT);
  return line === '' ? null : line;
}

const holdText = (code: unknown): string | null =>
  typeof code === 'string' && code.trim() !== '' ? core_error_message(code.trim()) : null;

const autoUpdateOn = () => updatePrefs.get().launcherAutoUpdate;

function Notice({ update }: { update: LauncherUpdate }) {
  const { t } = useI18n();
  const autoUpdate = useSyncExternalStore(updatePrefs.subscribe, autoUpdateOn, autoUpdateOn);
  // undefined: not answered yet; null: none.
  const [running, setRunning] = useState<string | null | undefined>(undefined);
  const [lastFailure, setLastFailure] = useState<string | null | undefined>(undefined);
  const [polled, setPolled] = useState(false);
  const [hold, setHold] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [installing, setInstalling] = useState(false);
  const [failed, setFailed] = useState(false);
  const [now, setNow] = useState(() => Date.now());

  useEffect(() => {
    let gone = false;
    void appVersion().then((v) => {
      if (!gone) setRunning(v);
    });
    void launcherUpdateLastFailure().then((v) => {
      if (!gone) setLastFailure(typeof v === 'string' ? v : null);
    });
    const poll = () =>
      launcherUpdateHoldReason().then(
        (code) => {
          if (gone) return;
          setHold(holdText(code));
          setPolled(true);
        },
        () => undefined,
      );
    const stopPolling = startPolling(() => void poll(), HOLD_POLL_MS);
    return () => {
      gone = true;
      stopPolling();
    };
  }, []);

  // No postponement applies while the running version is unknown.
  const deadline = running ? launcherUpdateDeadline(running, autoUpdate, now) : null;
  const postponed = deadline !== null && now < deadline;
  useEffect(() => {
    if (!postponed || deadline === null) return;
    const timer = setTimeout(() => setNow(Date.now()), Math.min(Math.max(deadline - Date.now(), 0) + 1000, MAX_TIMER_MS));
    return () => clearTimeout(timer);
  }, [postponed, deadline]);

  const failedBefore = lastFailure === update.version;

  const install = useCallback(async () => {
    setInstalling(true);
    setError(null);
    setLastFailure(null);
    const code: unknown = await launcherUpdateHoldReason().then(
      (c) => c,
      () => 'CORE_UPDATES_HOLD_GAME',
    );
    const held = holdText(code);
    if (held) {
      setHold(held);
      setInstalling(false);
      return;
    }
    try {
      await launcherInstallUpdate();
    } catch (e) {
      setInstalling(false);
      const text = typeof e === 'string' ? e.trim() : '';
      if (HOLD_CODES.includes(text)) setHold(core_error_message(text));
      else {
        setError(error_text(e));
        setFailed(true);
      }
    }
  }, []);

  const ready =
    running !== undefined &&
    lastFailure !== undefined &&
    !failedBefore &&
    polled &&
    hold === null &&
    !installing &&
    error === null &&
    !postponed;
  useEffect(() => {
    if (ready) void install();
  }, [ready, install]);

  const body =
    error ??
    hold ??
    (failedBefore
      ? t('auth.update.failedBefore')
      : postponed && deadline !== null
        ? t('auth.update.postponed', { days: daysLeft(deadline, now) })
        : installing
          ? t('auth.update.installing')
          : (notesLine(update.body) ?? t('auth.update.defaultBody')));

  return (
    <div className="glass glass-strong toast launcher-update-notice" role="status">
      <span className="toast-icon">
        <DownloadIcon width={20} height={20} />
      </span>
      <div className="toast-text">
        <p className="toast-title">{t('auth.update.title', { version: update.version })}</p>
        <p className="toast-body toast-body-wrap">{body}</p>
      </div>
      <Button
        variant="primary"
        size="sm"
        disabled={hold !== null}
        loading={installing}
        loadingLabel={t('auth.update.installingLabel')}
        onClick={() => void install()}
      >
        {hold !== null ? t('auth.update.waiting') : failed || failedBefore ? t('auth.update.retry') : t('auth.update.now')}
      </Button>
    </div>
  );
}

/** The launcher update the last check found, over every screen while one is kept; it cannot be dismissed. */
export function LauncherUpdateNotice() {
  const update = useSyncExternalStore(launcherUpdateStore.subscribe, launcherUpdateStore.get, launcherUpdateStore.get);
  return update ? <Notice key={update.version} update={update} /> : null;
}
