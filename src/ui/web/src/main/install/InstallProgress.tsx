import { useEffect, useId, useRef, useState } from 'react';
import { useI18n } from '../../shared/i18n/useI18n';
import { byteSizeText } from './byteSize';
import type { InstallSnapshot } from './installRecords';
import { followMovement, installTimeText, progressModel, STALL_MS, type Movement } from './progressModel';

/** Whether the running download has stood still for a while; looked at again while it may be. */
function useStalled(job: InstallSnapshot): boolean {
  const movement = useRef<Movement | null>(null);
  const [, tick] = useState(0);
  const { movement: next, stalled } = followMovement(movement.current, job, Date.now());
  movement.current = next;
  const waiting = !stalled && next.run !== '';
  useEffect(() => {
    if (!waiting) return;
    const timer = setTimeout(() => tick((n) => n + 1), Math.max(0, next.at + STALL_MS - Date.now()) + 50);
    return () => clearTimeout(timer);
  }, [waiting, next.at]);
  return stalled;
}

/** A bar at a fraction from 0 to 1, or a moving stripe when the size is not known. */
export function ProgressBar({ fraction, labelledBy, indeterminate = false }: { fraction: number; labelledBy?: string; indeterminate?: boolean }) {
  const percent = Math.round(Math.min(Math.max(fraction, 0), 1) * 100);
  return (
    <div
      className={indeterminate ? 'install-bar is-indeterminate' : 'install-bar'}
      role="progressbar"
      aria-labelledby={labelledBy}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={indeterminate ? undefined : percent}
    >
      <span className="install-bar-fill" style={indeterminate ? undefined : { width: `${percent}%` }} />
    </div>
  );
}

/** The progress block of a running install or repair. */
export function InstallProgress({ job }: { job: InstallSnapshot }) {
  const { t, locale, formatNumber } = useI18n();
  const id = useId();
  const m = progressModel(job);
  const stalled = useStalled(job);
  const size = (n: number) => byteSizeText(n, locale);
  return (
    <div className="install-progress" data-phase={job.phase} data-state={job.state} data-stalled={stalled || undefined}>
      <div className="install-progress-head">
        <span id={id} className="install-progress-title">
          {t(m.headingKey)}
        </span>
        {!m.indeterminate && (
          <span className="install-progress-percent">{`${formatNumber(m.fraction * 100, { maximumFractionDigits: 1 })}%`}</span>
        )}
      </div>
      <ProgressBar fraction={m.fraction} labelledBy={id} indeterminate={m.indeterminate} />
      <div className="install-progress-meta">
        {!m.indeterminate && (
          <span className="install-progress-counts">
            {t(m.hashing ? 'gameInstall.checked' : 'gameInstall.bytes', { done: size(m.done), total: size(m.total) })}
          </span>
        )}
        {m.speed !== null && <span className="install-progress-speed">{t('gameInstall.speed', { speed: size(m.speed) })}</span>}
        {m.etaSeconds !== null && (
          <span className="install-progress-eta">{t('gameInstall.eta', { time: installTimeText(m.etaSeconds) })}</span>
        )}
      </div>
      {stalled && (
        <p className="install-progress-stalled" role="status">
          {t('gameInstall.stalled')}
        </p>
      )}
      {m.round !== null && <p className="install-progress-round">{t('gameInstall.round', { round: m.round })}</p>}
    </div>
  );
}
