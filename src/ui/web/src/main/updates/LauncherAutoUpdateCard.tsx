import { useId } from 'react';
import { Switch } from '../../shared/controls';
import { useI18n } from '../../shared/i18n/useI18n';
import { updatePrefs } from '../../shared/prefs/updatePrefs';
import { useStore } from '../../shared/prefs/useStore';
import { POSTPONE_DAYS } from './updateDeadline';

/** The launcher's automatic-update switch in the settings' download section; stored at once. */
export function LauncherAutoUpdateCard() {
  const { t } = useI18n();
  const prefs = useStore(updatePrefs);
  const ids = { title: useId(), label: useId() };
  return (
    <section className="kframe settings-panel launcher-auto-update" aria-labelledby={ids.title}>
      <h3 id={ids.title} className="section-title">
        {t('settings.updates.downloadsAndUpdates')}
      </h3>
      <div className="section section-row settings-row">
        <div className="min-w-0">
          <h4 id={ids.label} className="section-title">
            {t('settings.updates.launcher')}
          </h4>
          <p className="section-desc">{t('settings.updates.launcherDesc', { days: POSTPONE_DAYS })}</p>
        </div>
        <div className="section-actions">
          <Switch
            labelledBy={ids.label}
            checked={prefs.launcherAutoUpdate}
            onChange={(launcherAutoUpdate) => updatePrefs.update({ launcherAutoUpdate })}
          />
        </div>
      </div>
    </section>
  );
}
