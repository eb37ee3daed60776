import { BrandMark } from '../../shared/controls';
import { useI18n } from '../../shared/i18n/useI18n';
import { useAppVersion } from './useAppVersion';

/** The launcher's about panel: the network's word-mark, what the launcher is for and its version. */
export function AboutPanel() {
  const { t } = useI18n();
  const version = useAppVersion();
  return (
    <section className="kframe settings-panel about-panel" aria-labelledby="settings-about-title">
      <h3 className="section-title" id="settings-about-title">
        {t('about.panel.title')}
      </h3>
      <BrandMark variant="logo" />
      <p className="section-desc">{t('about.panel.desc')}</p>
      <p className="about-version" data-testid="about-version">
        {version ? t('about.version', { version }) : t('about.chip.launcher')}
      </p>
    </section>
  );
}
