import { Banner } from '../../shared/controls';
import { useI18n } from '../../shared/i18n/useI18n';
import { GraphicsActions } from './graphics/GraphicsActions';
import { GraphicsDisplayGroup } from './graphics/GraphicsDisplayGroup';
import { GraphicsImageGroup } from './graphics/GraphicsImageGroup';
import { GraphicsPerformanceGroup } from './graphics/GraphicsPerformanceGroup';
import { GraphicsQualityGroup } from './graphics/GraphicsQualityGroup';
import { useGraphicsSettings } from './graphics/useGraphicsSettings';

/** The editor of the game's graphics and video settings, the last section of the game's settings. */
export function GraphicsSettingsCard() {
  const { t } = useI18n();
  const settings = useGraphicsSettings();
  const { view, form, locked, edit, loadError } = settings;

  const header = (
    <header className="graphics-head">
      <h3 className="section-title">{t('graphics.title')}</h3>
      <p className="section-desc">{t('graphics.subtitle')}</p>
    </header>
  );

  if (loadError !== null) {
    return (
      <section className="graphics-card" aria-label={t('graphics.title')}>
        {header}
        <Banner>{loadError}</Banner>
      </section>
    );
  }
  if (!view) {
    return (
      <section className="graphics-card" aria-label={t('graphics.title')} aria-busy="true">
        {header}
        <p className="graphics-loading">
          <span className="spinner" aria-hidden="true" /> {t('graphics.loading')}
        </p>
      </section>
    );
  }

  const group = { view, form, locked, edit };
  return (
    <section className="graphics-card" aria-label={t('graphics.title')}>
      {header}
      <GraphicsDisplayGroup
        {...group}
        customFps={settings.customFps}
        setCustomFps={settings.setCustomFps}
        fpsDraft={settings.fpsDraft}
        setFpsDraft={settings.setFpsDraft}
      />
      <GraphicsPerformanceGroup {...group} />
      <GraphicsQualityGroup {...group} />
      <GraphicsImageGroup {...group} />
      <GraphicsActions settings={settings} />
    </section>
  );
}
