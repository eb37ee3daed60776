import { useSyncExternalStore } from 'react';
import { launcherUpdateStore, type LauncherUpdate } from '../../shared/api';
import { DownloadIcon } from '../../shared/controls/icons';
import { useI18n } from '../../shared/i18n/useI18n';

export const NOTES_CUT = 160;

/** The first line of the release notes, cut; null when there are none. */
export function notesLine(body: unknown): string | null {
  if (typeof body !== 'string') return null;
  const line = (body.trim().split('\n')[0] ?? '').trim().slice(0, NOTES_CUT);
  return line === '' ? null : line;
}

function Toast({ update }: { update: LauncherUpdate }) {
  const { t } = useI18n();
  return (
    <div className="glass glass-strong toast launcher-update-toast" role="status">
      <span className="toast-icon">
        <DownloadIcon width={20} height={20} />
      </span>
      <div className="toast-text">
        <p className="toast-title">{t('auth.update.title', { version: update.version })}</p>
        <p className="toast-body">{notesLine(update.body) ?? t('auth.update.defaultBody')}</p>
      </div>
    </div>
  );
}

/** The launcher update the last check found, over every screen while one is kept. */
export function LauncherUpdateToast() {
  const update = useSyncExternalStore(launcherUpdateStore.subscribe, launcherUpdateStore.get, launcherUpdateStore.get);
  return update ? <Toast update={update} /> : null;
}
