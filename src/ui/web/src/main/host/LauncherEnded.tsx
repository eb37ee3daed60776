import { useI18n } from '../../shared/i18n/useI18n';

/**
 * The main page once the launcher has ended: it replaces the whole interface, so nothing of the
 * signed-in screens stays on show as if it still worked.
 */
export function LauncherEnded() {
  const { t } = useI18n();
  return (
    <main className="screen-error is-window launcher-ended" aria-labelledby="launcher-ended-title">
      <div className="kframe screen-error-card">
        <h1 id="launcher-ended-title" className="screen-error-title">
          {t('host.ended.title')}
        </h1>
        <p className="section-desc">{t('host.ended.desc')}</p>
      </div>
    </main>
  );
}
