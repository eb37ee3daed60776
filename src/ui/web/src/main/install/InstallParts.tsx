import { Button } from '../../shared/controls';
import { useI18n } from '../../shared/i18n/useI18n';
import type { InstallSnapshot } from './installRecords';

/** The pause button of a running job; while it pauses, it says so and waits. */
export function PauseButton({ job, onPause }: { job: InstallSnapshot; onPause: () => void }) {
  const { t } = useI18n();
  const pausing = job.state === 'pausing';
  return (
    <Button variant="secondary" disabled={pausing} onClick={onPause}>
      {t(pausing ? 'gameInstall.phase.pausing' : 'gameInstall.pause')}
    </Button>
  );
}
