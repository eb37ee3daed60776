import { useSyncExternalStore } from 'react';
import { launcherUpdateStore, type LauncherUpdate } from '../../shared/api';
import { useI18n } from '../../shared/i18n/useI18n';

export const NOTES_CUT = 160;

/** The first line of the release notes, cut; null when there are none. */
export function notesLine(body: unknown): string | null {
  if (typeof body !== 'string') return null;
  const line = (body.trim().split('\n')[0] ?? '').trim().slice(0, NOTES_CUT);
  return line === '' ? null : line;
}

function UpdateIcon() {
  return (
    <svg viewBox="0 0 24 24" width={20} height={20} fill="none" stroke="currentColor" strokeWidth={1.7} strokeLinecap="round" strokeLinejoin="round" aria-hidden="true">
      <path d="M12 4v11m0 0-4-4m4 4 4-4" />
      <path d="M5 19h14" />
    </svg>
  );
}

function Toast({ update }: { update: LauncherUpdate }) {
  const { t } = useI18n();
  return (
    <div className="glass glass-strong toast launcher-update-toast" role="status">
      <span className="toast-icon">
        <UpdateIcon />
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
