import { useId, type ReactNode } from 'react';
import { Segmented, Switch } from '../../shared/controls';
import { useI18n } from '../../shared/i18n/useI18n';
import { SPEED_LIMITS, updatePrefs, type UpdatePrefsValue } from '../../shared/prefs/updatePrefs';
import { useStore } from '../../shared/prefs/useStore';

function Row({ titleId, title, desc, children }: { titleId: string; title: string; desc: string; children: ReactNode }) {
  return (
    <div className="section section-row settings-row">
      <div className="min-w-0">
        <h4 id={titleId} className="section-title">
          {title}
        </h4>
        <p className="section-desc">{desc}</p>
      </div>
      <div className="section-actions">{children}</div>
    </div>
  );
}

/**
 * The download choices of the settings page: the speed limit (it reaches the core with the
 * update preferences) and background downloads (kept in the record only).
 */
export function DownloadSettings() {
  const { t } = useI18n();
  const prefs = useStore(updatePrefs);
  const ids = { title: useId(), limit: useId(), background: useId() };
  const limits = SPEED_LIMITS.map((mbps) => ({
    value: mbps,
    label: mbps === 0 ? t('settings.downloads.unlimited') : t('settings.downloads.mbps', { mbps }),
  }));
  return (
    <section className="kframe settings-panel download-settings" aria-labelledby={ids.title}>
      <h3 id={ids.title} className="section-title">
        {t('settings.downloads.title')}
      </h3>
      <p className="section-desc">{t('settings.downloads.desc')}</p>
      <Row titleId={ids.limit} title={t('settings.downloads.limit')} desc={t('settings.downloads.limitDesc')}>
        <Segmented<UpdatePrefsValue['speedLimitMbps']>
          labelledBy={ids.limit}
          value={prefs.speedLimitMbps}
          options={limits}
          onChange={(speedLimitMbps) => updatePrefs.update({ speedLimitMbps })}
        />
      </Row>
      <Row titleId={ids.background} title={t('settings.downloads.background')} desc={t('settings.downloads.backgroundDesc')}>
        <Switch
          labelledBy={ids.background}
          checked={prefs.backgroundDownloads}
          onChange={(backgroundDownloads) => updatePrefs.update({ backgroundDownloads })}
        />
      </Row>
    </section>
  );
}
