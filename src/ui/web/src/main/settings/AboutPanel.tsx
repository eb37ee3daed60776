import { BrandMark } from '../../shared/controls';
import { useI18n } from '../../shared/i18n/useI18n';

/**
 * The launcher's about panel: the network's word-mark and what the launcher is for. Its version
 * is the version card's, which stands beside every section, this one included.
 */
export function AboutPanel() {
  const { t } = useI18n();
  return (
    <section className="kframe settings-panel about-panel" aria-labelledby="settings-about-title">
      <h3 className="section-title" id="settings-about-title">
        {t('about.panel.title')}
      </h3>
      <BrandMark variant="logo" />
      <p className="section-desc">{t('about.panel.desc')}</p>
    </section>
  );
}
