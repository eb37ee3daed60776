import { useCallback, useState } from 'react';
import { installPause, installRepair } from '../../shared/api';
import { Banner, Button } from '../../shared/controls';
import { core_error_message, error_text } from '../../shared/errors/messages';
import { useI18n } from '../../shared/i18n/useI18n';
import { InstallProgress } from './InstallProgress';
import { PauseButton } from './InstallParts';
import { isActive, type InstallSnapshot } from './installRecords';
import { useInstallState } from './installState';

/** Verify and repair of the game files, with the progress of a running repair. */
export function RepairSection() {
  const { t } = useI18n();
  const [message, setMessage] = useState<{ tone: 'success' | 'danger'; text: string } | null>(null);
  const [busy, setBusy] = useState(false);
  const onFinished = useCallback(
    (payload: InstallSnapshot) => {
      if (payload.state === 'done' && payload.mode === 'repair') setMessage({ tone: 'success', text: t('gameInstall.repair.done') });
    },
    [t],
  );
  const { overview, job, track } = useInstallState(onFinished);

  const repairing = isActive(job) && job?.mode === 'repair' ? job : null;
  const repairFailed = job?.state === 'failed' && job.mode === 'repair' ? job : null;
  const repairPaused = !repairing && overview?.pending?.mode === 'repair';
  const installRunning = isActive(job) && job?.mode === 'install';

  const titleKey = repairing
    ? 'gameInstall.title.repairing'
    : repairPaused
      ? 'gameInstall.title.repairPaused'
      : repairFailed
        ? 'gameInstall.title.repairFailed'
        : 'gameInstall.repair.title';
  const buttonKey = repairPaused ? 'gameInstall.resume' : repairFailed ? 'gameInstall.retry' : 'gameInstall.repair.button';

  // A paused repair continues through the repair command too.
  const repair = async () => {
    setBusy(true);
    setMessage(null);
    try {
      track(await installRepair());
    } catch (e) {
      setMessage({ tone: 'danger', text: error_text(e) });
    } finally {
      setBusy(false);
    }
  };
  const pause = async () => {
    try {
      track(await installPause());
    } catch (e) {
      setMessage({ tone: 'danger', text: error_text(e) });
    }
  };

  const title = t(titleKey);
  return (
    <section className="kframe install-panel repair-section" aria-label={title} data-view={repairing ? 'active' : 'idle'}>
      <h3 className="section-title">{title}</h3>
      <p className="install-desc">{t('gameInstall.repair.desc')}</p>
      {repairing ? (
        <>
          <div className="install-actions">
            <PauseButton job={repairing} onPause={() => void pause()} />
          </div>
          <InstallProgress job={repairing} />
        </>
      ) : (
        <div className="install-actions">
          <Button variant="secondary" loading={busy} disabled={busy || installRunning} onClick={() => void repair()}>
            {t(buttonKey)}
          </Button>
        </div>
      )}
      {!repairing && repairFailed?.error && <Banner tone="danger">{core_error_message(repairFailed.error)}</Banner>}
      {message && <Banner tone={message.tone}>{message.text}</Banner>}
    </section>
  );
}
