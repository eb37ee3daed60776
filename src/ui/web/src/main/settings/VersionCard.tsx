import { useState } from 'react';
import { updaterCheck } from '../../shared/api/framework';
import { launcherUpdateStore } from '../../shared/api/launcherUpdateStore';
import { BrandMark, Button } from '../../shared/controls';
import { useI18n } from '../../shared/i18n/useI18n';
import { useAppVersion } from './useAppVersion';

type Outcome = { kind: 'found'; version: string } | { kind: 'upToDate' } | { kind: 'failed' } | null;

/** The launcher's version and its update check; a found update goes to the launcher-update offer. */
export function VersionCard() {
  const { t } = useI18n();
  const version = useAppVersion();
  const [checking, setChecking] = useState(false);
  const [outcome, setOutcome] = useState<Outcome>(null);

  const check = async () => {
    setChecking(true);
    try {
      const update = await updaterCheck();
      if (update) {
        launcherUpdateStore.set(update);
        setOutcome({ kind: 'found', version: update.version });
      } else setOutcome({ kind: 'upToDate' });
    } catch {
      setOutcome({ kind: 'failed' });
    } finally {
      setChecking(false);
    }
  };

  return (
    <aside className="kframe version-card" aria-labelledby="settings-version-title">
      <h3 className="section-title" id="settings-version-title">
        {t('settings.version.title')}
      </h3>
      <BrandMark variant="lockup" />
      <p className="version-line">{version ? t('about.version', { version }) : t('about.chip.launcher')}</p>
      <Button variant="secondary" size="sm" loading={checking} onClick={() => void check()}>
        {t('settings.version.check')}
      </Button>
      {outcome && (
        <p className={outcome.kind === 'failed' ? 'feedback bad' : 'feedback ok'} role={outcome.kind === 'failed' ? 'alert' : 'status'}>
          {outcome.kind === 'found'
            ? t('settings.version.found', { version: outcome.version })
            : outcome.kind === 'upToDate'
              ? t('settings.version.upToDate')
              : t('settings.version.failed')}
        </p>
      )}
    </aside>
  );
}
