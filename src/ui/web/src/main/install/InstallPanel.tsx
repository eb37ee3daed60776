import { useCallback, useEffect, useId, useState, type ReactNode } from 'react';
import { installChooseFolder, installPause, installResume, installStart } from '../../shared/api';
import { Banner, Button } from '../../shared/controls';
import { core_error_message, error_text } from '../../shared/errors/messages';
import { useI18n } from '../../shared/i18n/useI18n';
import { byteSizeText } from './byteSize';
import { InstallProgress, ProgressBar } from './InstallProgress';
import { PauseButton } from './InstallParts';
import { isActive, readSpace, type InstallSnapshot, type InstallSpace } from './installRecords';
import { useInstallState } from './installState';
import { needsSignIn, useSignInRecheck } from '../auth/useSignInRecheck';

export interface InstallPanelProps {
  /** Heard once an install (not a repair) has finished. */
  onInstalled?: () => void;
  /** Opens the folder picker for an existing installation. */
  onLocate?: () => void;
  locating?: boolean;
  className?: string;
}

/**
 * The base game's install card: the running install with its progress, a paused or stopped one to
 * continue, or the set-up with the folder, its space check, Install and Locate.
 */
export function InstallPanel({ onInstalled, onLocate, locating = false, className }: InstallPanelProps) {
  const { t, locale } = useI18n();
  const titleId = useId();
  const onFinished = useCallback(
    (payload: InstallSnapshot) => {
      if (payload.state === 'done' && payload.mode === 'install') onInstalled?.();
    },
    [onInstalled],
  );
  const { overview, job, refresh, track } = useInstallState(onFinished);
  const [chosen, setChosen] = useState<InstallSpace | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [otherFolder, setOtherFolder] = useState(false);
  const size = (n: number) => byteSizeText(n, locale);
  // "Sign in to download" fits no player this page shows signed in: the core's session is checked.
  const { signedIn, recheck } = useSignInRecheck();
  const failureText = (e: unknown, show: (e: unknown) => string) =>
    signedIn && needsSignIn(e) ? t('gameInstall.gameSessionRefused') : show(e);

  const activeInstall = isActive(job) && job?.mode === 'install' ? job : null;
  const pending = overview?.pending?.mode === 'install' ? overview.pending : null;
  const failed = job?.state === 'failed' && job.mode === 'install' ? job : null;
  useEffect(() => {
    if (failed?.error) recheck(failed.error);
  }, [failed?.error, recheck]);
  const canContinue = !activeInstall && (pending !== null || failed !== null);

  const startOrContinue = async (continuing: boolean) => {
    setBusy(true);
    setError(null);
    try {
      track(await (continuing ? installResume() : installStart()));
      setOtherFolder(false);
      setChosen(null);
    } catch (e) {
      setError(failureText(e, error_text));
      recheck(e);
      void refresh();
    } finally {
      setBusy(false);
    }
  };

  const pause = async () => {
    try {
      track(await installPause());
    } catch (e) {
      setError(error_text(e));
    }
  };

  /** Answers whether the player picked a folder. */
  const chooseFolder = async (): Promise<boolean> => {
    setError(null);
    try {
      const space = readSpace(await installChooseFolder());
      if (!space) return false;
      setChosen(space);
      return true;
    } catch (e) {
      setError(error_text(e));
      return false;
    }
  };

  let title: string;
  let body: ReactNode;
  let view: 'active' | 'continue' | 'setup';
  if (activeInstall) {
    view = 'active';
    title = t('gameInstall.title.running');
    body = (
      <>
        <p className="install-folder mono truncate" title={activeInstall.gameDir}>
          {activeInstall.gameDir}
        </p>
        <InstallProgress job={activeInstall} />
        <p className="install-note">
          {t('gameInstall.keepOpen')}
          {activeInstall.cdn !== '' && ` ${t('gameInstall.source', { cdn: activeInstall.cdn })}`}
        </p>
        <div className="install-actions">
          <PauseButton job={activeInstall} onPause={() => void pause()} />
        </div>
      </>
    );
  } else if (canContinue && !otherFolder) {
    view = 'continue';
    const folder = failed?.gameDir ?? pending?.gameDir ?? '';
    const done = pending?.downloadDone ?? failed?.downloadDone ?? 0;
    const total = pending?.downloadTotal ?? failed?.downloadTotal ?? overview?.downloadBytes ?? 0;
    title = t(failed ? 'gameInstall.title.failed' : 'gameInstall.title.paused');
    body = (
      <>
        <p className="install-folder mono truncate" title={folder}>
          {folder}
        </p>
        <ProgressBar fraction={total > 0 ? Math.min(done / total, 1) : 0} labelledBy={titleId} />
        <p className="install-desc">{t('gameInstall.pausedDesc', { done: size(done), total: size(total) })}</p>
        {failed?.error && (
          <>
            <Banner tone="danger">{failureText(failed.error, core_error_message)}</Banner>
            <p className="install-note">{t('gameInstall.failedDesc')}</p>
          </>
        )}
        <div className="install-actions">
          <Button loading={busy} disabled={busy} onClick={() => void startOrContinue(true)}>
            {t(failed ? 'gameInstall.retry' : 'gameInstall.resume')}
          </Button>
          <Button
            variant="secondary"
            disabled={busy}
            onClick={() => {
              void chooseFolder().then((picked) => picked && setOtherFolder(true));
            }}
          >
            {t('gameInstall.otherFolder')}
          </Button>
        </div>
      </>
    );
  } else {
    view = 'setup';
    const folder = chosen ?? overview?.defaultFolder ?? null;
    const spaceKnown = folder !== null && folder.freeBytes !== null;
    const tooSmall = spaceKnown && !folder.enoughSpace;
    title = t('gameInstall.title.setup');
    body = (
      <>
        <p className="install-desc">{t('gameInstall.desc.setup', { size: overview ? size(overview.downloadBytes) : '…' })}</p>
        <div className="install-folder-row">
          <div className="install-folder-text min-w-0">
            <span className="install-label">{t('gameInstall.folder')}</span>
            <p className="install-folder mono truncate" title={folder?.gameDir}>
              {folder?.gameDir ?? '…'}
            </p>
            {folder && (
              <p className={folder.enoughSpace ? 'install-space' : 'install-space status-bad'}>
                {folder.freeBytes !== null
                  ? t('gameInstall.space', { free: size(folder.freeBytes), required: size(folder.requiredBytes) })
                  : t('gameInstall.spaceUnknown', { required: size(folder.requiredBytes) })}
              </p>
            )}
            {/* The need is the download and the room the install keeps free beside it: said, so
                the two figures of the panel read as one. */}
            {folder && overview && folder.requiredBytes > overview.downloadBytes && (
              <p className="install-space-spare note">
                {t('gameInstall.spaceSpare', { spare: size(folder.requiredBytes - overview.downloadBytes) })}
              </p>
            )}
          </div>
          <Button variant="secondary" size="sm" disabled={busy} onClick={() => void chooseFolder()}>
            {t('gameInstall.changeFolder')}
          </Button>
        </div>
        {tooSmall && folder.freeBytes !== null && (
          <Banner tone="danger">{t('gameInstall.notEnough', { missing: size(folder.requiredBytes - folder.freeBytes) })}</Banner>
        )}
        {folder?.hasGame && <p className="install-note">{t('gameInstall.hasGame')}</p>}
        <div className="install-actions">
          <Button
            loading={busy}
            loadingLabel={t('gameInstall.install')}
            disabled={busy || folder === null || !folder.enoughSpace}
            onClick={() => void startOrContinue(false)}
          >
            {t('gameInstall.install')}
          </Button>
          <Button variant="secondary" disabled={busy || locating} onClick={() => onLocate?.()}>
            {t(locating ? 'gameInstall.locating' : 'gameInstall.locate')}
          </Button>
        </div>
      </>
    );
  }

  return (
    <section
      className={['kframe', 'install-panel', className].filter(Boolean).join(' ')}
      aria-label={title}
      data-view={view}
    >
      <h3 id={titleId} className="section-title">
        {title}
      </h3>
      {body}
      {error && <Banner tone="danger">{error}</Banner>}
    </section>
  );
}
