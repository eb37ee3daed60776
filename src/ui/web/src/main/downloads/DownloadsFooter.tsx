import { useI18n } from '../../shared/i18n/useI18n';
import { ProgressBar } from '../install/InstallProgress';
import { footerModel } from './footerModel';
import { SESSION_START, useDownloadsView } from './useDownloadsView';

/** The bar under every page: where the queue stands this session, and a way to the downloads page. */
export function DownloadsFooter({ onOpen }: { onOpen: () => void }) {
  const { t } = useI18n();
  const m = footerModel(useDownloadsView(), SESSION_START);
  const line =
    m.kind === 'item'
      ? t(m.key, { index: m.index, count: m.count, percent: m.percent })
      : m.kind === 'done'
        ? t('downloads.footer.done', { done: m.done, total: m.total })
        : t('downloads.footer.idle');
  return (
    <footer className="dlm-footer" aria-label={t('downloads.footer.aria')} data-kind={m.kind}>
      <span className="dlm-footer-text truncate" role="status">
        {line}
      </span>
      {m.kind === 'item' && (
        <span className="dlm-footer-bar">
          <ProgressBar fraction={m.percent / 100} />
        </span>
      )}
      <button type="button" className="dlm-footer-manage" onClick={onOpen}>
        {t('downloads.footer.manage')}
      </button>
    </footer>
  );
}
