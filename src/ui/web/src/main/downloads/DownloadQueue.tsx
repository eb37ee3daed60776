import { useState } from 'react';
import { useI18n } from '../../shared/i18n/useI18n';
import { byteSizeText } from '../install/byteSize';
import { DownIcon, DragIcon, CloseIcon, StartIcon, UpIcon } from '../../shared/controls/icons';
import type { DownloadItemView } from './downloadsRecords';
import { gameName, itemTitle, reasonLine, stateText } from './downloadTexts';
import { GameArt } from './GameArt';

export interface QueueActions {
  /** Asks to move the item to a position of the queue. */
  moveTo: (item: DownloadItemView, position: number) => void;
  startNow: (item: DownloadItemView) => void;
  remove: (item: DownloadItemView) => void;
}

/** The items waiting their turn, in order; rows move by their buttons or by dragging. */
export function DownloadQueue({
  queue,
  blocked,
  actions,
}: {
  queue: readonly DownloadItemView[];
  blocked: (gameId: string) => boolean;
  actions: QueueActions;
}) {
  const { t, locale } = useI18n();
  const [dragged, setDragged] = useState<string | null>(null);
  const [over, setOver] = useState<string | null>(null);
  const last = queue.length - 1;
  return (
    <section className="kframe dl-queue" aria-label={t('downloads.queue.title')}>
      <h2 className="section-title">{t('downloads.queue.next', { count: queue.length })}</h2>
      {queue.length === 0 ? (
        <p className="section-desc">{t('downloads.queue.empty')}</p>
      ) : (
        <ol className="dl-rows">
          {queue.map((item, k) => {
            const title = itemTitle(item, t);
            const reason = reasonLine(item, blocked(item.gameId), t, locale);
            const sub = [stateText(item.state, t)];
            if (item.totalBytes > 0) sub.push(byteSizeText(item.totalBytes, locale));
            if (item.downloadPercent > 0) sub.push(t('downloads.percent', { percent: Math.round(item.downloadPercent) }));
            return (
              <li
                key={item.id}
                className={over === item.id && dragged !== item.id ? 'dl-row is-drop-target' : 'dl-row'}
                data-item={item.id}
                onDragOver={(e) => {
                  if (dragged === null) return;
                  e.preventDefault();
                  setOver(item.id);
                }}
                onDragLeave={() => setOver((o) => (o === item.id ? null : o))}
                onDrop={(e) => {
                  e.preventDefault();
                  const moving = queue.find((q) => q.id === dragged);
                  setDragged(null);
                  setOver(null);
                  if (moving) actions.moveTo(moving, k);
                }}
              >
                <span
                  className="dl-drag"
                  title={t('downloads.action.drag')}
                  draggable
                  onDragStart={(e) => {
                    e.dataTransfer.effectAllowed = 'move';
                    e.dataTransfer.setData('text/plain', item.id);
                    setDragged(item.id);
                  }}
                  onDragEnd={() => {
                    setDragged(null);
                    setOver(null);
                  }}
                >
                  <DragIcon />
                </span>
                <GameArt gameId={item.gameId} name={gameName(item.gameId, t)} />
                <div className="dl-row-text min-w-0">
                  <span className="dl-row-title truncate">{title}</span>
                  <span className="dl-row-sub">{sub.join(' · ')}</span>
                  {reason && <span className="dl-row-reason">{reason}</span>}
                </div>
                <div className="dl-row-actions">
                  <button type="button" className="icon-button" title={t('downloads.action.moveUp')} aria-label={t('downloads.action.moveUp')}
                    disabled={k === 0} onClick={() => actions.moveTo(item, k - 1)}>
                    <UpIcon />
                  </button>
                  <button type="button" className="icon-button" title={t('downloads.action.moveDown')} aria-label={t('downloads.action.moveDown')}
                    disabled={k === last} onClick={() => actions.moveTo(item, k + 1)}>
                    <DownIcon />
                  </button>
                  <button type="button" className="icon-button" title={t('downloads.action.startNow')} aria-label={t('downloads.action.startNow')}
                    onClick={() => actions.startNow(item)}>
                    <StartIcon />
                  </button>
                  <button type="button" className="icon-button" title={t('downloads.action.remove')}
                    aria-label={`${t('downloads.action.remove')}: ${title}`} onClick={() => actions.remove(item)}>
                    <CloseIcon />
                  </button>
                </div>
              </li>
            );
          })}
        </ol>
      )}
    </section>
  );
}
