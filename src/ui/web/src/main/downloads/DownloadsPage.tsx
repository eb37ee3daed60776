import { useState } from 'react';
import { downloadsApi } from '../../shared/api';
import { Button } from '../../shared/controls';
import { core_error_message } from '../../shared/errors/messages';
import { useI18n } from '../../shared/i18n/useI18n';
import { usePlayController } from '../play/usePlayController';
import { useGameStates } from '../providers/GameStatesProvider';
import type { NavigateFn } from '../shell/PageHost';
import { ActiveItemCard } from './ActiveItemCard';
import { CompletedList } from './CompletedList';
import { DownloadQueue } from './DownloadQueue';
import type { DownloadItemView } from './downloadsRecords';
import { itemTitle } from './downloadTexts';
import { SpeedGraph } from './SpeedGraph';
import { useDownloadsView } from './useDownloadsView';
import { useMaintenanceBlocked } from './useMaintenanceBlocked';

/** The position a move asks for, held inside the queue; null when nothing is to be sent. */
export function moveTarget(queue: readonly DownloadItemView[], itemId: string, wanted: number): number | null {
  const current = queue.findIndex((q) => q.id === itemId);
  if (current < 0) return null;
  const target = Math.min(Math.max(Math.floor(wanted), 0), queue.length - 1);
  return target === current ? null : target;
}

/** The downloads page: the running item, the queue, what finished, and the rates. */
export function DownloadsPage({ onNavigate }: { onNavigate: NavigateFn }) {
  const { t } = useI18n();
  const view = useDownloadsView();
  const blocked = useMaintenanceBlocked();
  const { controller, snapshot } = usePlayController();
  const states = useGameStates();
  // The last play message of the page's own Play buttons, one game at a time.
  const playNote = (gameId: string): string | null => {
    const note = snapshot.note?.gameId === gameId ? snapshot.note : null;
    if (!note) return null;
    return note.repairing ? t('gameInstall.title.repairing') : core_error_message(note.failure);
  };
  const runs = (gameId: string) => states.some((s) => s.gameId === gameId && s.running === true);
  const [message, setMessage] = useState<{ text: string; bad: boolean } | null>(null);

  // Every action: the message clears, the store sends it, success or failure is told.
  const run = async (action: () => Promise<unknown>, success?: () => string) => {
    setMessage(null);
    try {
      await action();
      if (success) setMessage({ text: success(), bad: false });
    } catch (e) {
      setMessage({ text: core_error_message(e), bad: true });
    }
  };

  const itemActions = {
    pause: (i: DownloadItemView) => void run(() => downloadsApi.pause(i.id)),
    resume: (i: DownloadItemView) => void run(() => downloadsApi.resume(i.id)),
    cancel: (i: DownloadItemView) => void run(() => downloadsApi.cancel(i.id)),
  };
  const queueActions = {
    moveTo: (i: DownloadItemView, position: number) => {
      const target = moveTarget(view?.queue ?? [], i.id, position);
      if (target === null) return;
      void run(
        () => downloadsApi.move(i.id, target),
        () => t('downloads.queue.reordered', { name: itemTitle(i, t), position: target + 1 }),
      );
    },
    startNow: (i: DownloadItemView) => void run(() => downloadsApi.startNow(i.id)),
    remove: (i: DownloadItemView) => void run(() => downloadsApi.remove(i.id)),
  };

  const autoUpdate = view?.autoUpdate ?? true;
  return (
    <div className="subpage downloads-page" data-page="downloads">
      <div className="downloads-layout">
        <div className="downloads-main">
          {view?.active ? (
            <ActiveItemCard item={view.active} maintenanceBlocked={blocked(view.active.gameId)} actions={itemActions} />
          ) : (
            <section className="kframe dl-active dl-idle" aria-label={t('downloads.current.title')}>
              <h2 className="section-title">{t('downloads.current.none')}</h2>
              <p className="section-desc">{t('downloads.current.noneDesc')}</p>
            </section>
          )}
          {message && (
            <p className={message.bad ? 'dl-message status-bad' : 'dl-message'} role="status">
              {message.text}
            </p>
          )}
          <DownloadQueue queue={view?.queue ?? []} blocked={blocked} actions={queueActions} />
          <CompletedList
            completed={view?.completed ?? []}
            onClear={() => void run(() => downloadsApi.clearCompleted())}
            play={{ play: (id) => void controller.play(id), note: playNote, runs }}
          />
        </div>
        <aside className="kframe downloads-side" aria-label={t('downloads.stats.title')}>
          <span className={autoUpdate ? 'kbadge good' : 'kbadge muted'}>{t(autoUpdate ? 'downloads.auto.on' : 'downloads.auto.off')}</span>
          {view && <SpeedGraph graph={view.graph} />}
          <Button variant="secondary" size="sm" onClick={() => onNavigate('settings', 'download')}>
            {t('downloads.settings')}
          </Button>
        </aside>
      </div>
    </div>
  );
}
