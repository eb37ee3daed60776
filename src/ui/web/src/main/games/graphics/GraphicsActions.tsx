import { Banner, Button } from '../../../shared/controls';
import { useI18n } from '../../../shared/i18n/useI18n';
import type { GraphicsSettings } from './useGraphicsSettings';

/** The card's end: the running game's note, the last save's or restore's outcome, and the buttons (restoring asks first). */
export function GraphicsActions({ settings }: { settings: GraphicsSettings }) {
  const { t } = useI18n();
  const { view, feedback, confirmRestore, setConfirmRestore, locked, busy, changed, save, restore } = settings;
  return (
    <>
      {view?.running && (
        <Banner tone="muted">
          <span data-testid="graphics-running">{t('graphics.running')}</span>
        </Banner>
      )}
      {feedback && (
        <Banner tone={feedback.kind === 'ok' ? 'success' : 'danger'}>
          <span data-testid="graphics-feedback">{feedback.text}</span>
        </Banner>
      )}

      {confirmRestore ? (
        <div className="graphics-confirm" role="group" aria-labelledby="graphics-confirm-title">
          <h4 id="graphics-confirm-title" className="graphics-group-title">
            {t('graphics.restore')}
          </h4>
          <p className="section-desc">{t('graphics.restoreConfirm')}</p>
          <div className="graphics-actions">
            <Button variant="secondary" onClick={() => setConfirmRestore(false)}>
              {t('common.cancel')}
            </Button>
            <Button variant="danger" disabled={locked} onClick={restore}>
              {t('graphics.restoreAction')}
            </Button>
          </div>
        </div>
      ) : (
        <footer className="graphics-footer">
          <p className="section-desc">{t(view?.fileFound ? 'graphics.footer' : 'graphics.footerNoFile')}</p>
          <div className="graphics-actions">
            <Button
              variant="secondary"
              disabled={locked}
              loading={busy === 'restore'}
              loadingLabel={t('common.saving')}
              onClick={() => setConfirmRestore(true)}
            >
              {t('graphics.restore')}
            </Button>
            <Button disabled={locked || changed.size === 0} loading={busy === 'save'} loadingLabel={t('common.saving')} onClick={save}>
              {t('graphics.save')}
            </Button>
          </div>
        </footer>
      )}
    </>
  );
}
