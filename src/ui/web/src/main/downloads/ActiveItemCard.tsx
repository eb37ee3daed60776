import { Button } from '../../shared/controls';
import { useI18n } from '../../shared/i18n/useI18n';
import { byteSizeText } from '../install/byteSize';
import { ProgressBar } from '../install/InstallProgress';
import { CloseIcon } from '../../shared/controls/icons';
import type { DownloadItemView } from './downloadsRecords';
import { itemTitle, reasonLine, stateText, timeLeft } from './downloadTexts';

const held = (n: number) => Math.min(100, Math.max(0, Math.round(n)));

function Bar({ label, percent, detail }: { label: string; percent: number; detail: string }) {
  return (
    <div className="dl-bar">
      <div className="dl-bar-head">
        <span>{label}</span>
        <span className="dl-bar-detail">{detail}</span>
      </div>
      <ProgressBar fraction={percent / 100} />
    </div>
  );
}

export interface ItemActions {
  pause: (item: DownloadItemView) => void;
  resume: (item: DownloadItemView) => void;
  cancel: (item: DownloadItemView) => void;
}

/** The item the queue runs now: its state, its two bars and the controls it allows. */
export function ActiveItemCard({ item, maintenanceBlocked, actions }: { item: DownloadItemView; maintenanceBlocked: boolean; actions: ItemActions }) {
  const { t, locale } = useI18n();
  const paused = item.state === 'paused';
  const download = held(item.downloadPercent);
  const install = held(item.installPercent);
  const below = reasonLine(item, maintenanceBlocked, t, locale) ?? timeLeft(item, t);
  const downloadDetail =
    item.totalBytes > 0
      ? t('gameInstall.bytes', { done: byteSizeText(Math.min(item.doneBytes, item.totalBytes), locale), total: byteSizeText(item.totalBytes, locale) })
      : t('downloads.percent', { percent: download });
  return (
    <section className="kframe dl-active" aria-label={t('downloads.active.title')} data-state={item.state}>
      <div className="dl-active-head">
        <div className="dl-active-title min-w-0">
          <h2 className="section-title truncate">{itemTitle(item, t)}</h2>
          <div className="dl-active-badges">
            <span className={paused ? 'chip warn' : 'chip accent'}>{stateText(item.state, t)}</span>
            {item.version && <span className="chip">{t('downloads.item.version', { version: item.version })}</span>}
            {item.mandatory && <span className="chip">{t('downloads.item.mandatory')}</span>}
          </div>
        </div>
        {(paused || item.pausable) && (
          <div className="dl-active-controls">
            {paused ? (
              <Button aria-label={t('downloads.action.resumeItem')} onClick={() => actions.resume(item)}>
                {t('downloads.action.resume')}
              </Button>
            ) : (
              <Button variant="secondary" aria-label={t('downloads.action.pauseItem')} onClick={() => actions.pause(item)}>
                {t('downloads.action.pause')}
              </Button>
            )}
            <button
              type="button"
              className="icon-button"
              title={t('downloads.action.cancel')}
              aria-label={t('downloads.action.cancelItem')}
              onClick={() => actions.cancel(item)}
            >
              <CloseIcon />
            </button>
          </div>
        )}
      </div>
      <Bar label={t('downloads.bar.download')} percent={download} detail={downloadDetail} />
      <Bar label={t('downloads.bar.install')} percent={install} detail={t('downloads.percent', { percent: install })} />
      {below && <p className="dl-active-below">{below}</p>}
    </section>
  );
}
