import { useCallback, useEffect, useState } from 'react';
import { getInstallStatus, pickInstallPath, verifyGame } from '../../shared/api';
import { Button } from '../../shared/controls';
import { core_error_message, error_text, parse_core_error } from '../../shared/errors/messages';
import { useI18n } from '../../shared/i18n/useI18n';
import { verifyMessage } from '../play/RuntimeSection';

/** What the section reads of the install status. */
export interface RuntimeInstallStatus {
  located: boolean;
  exePath?: string | null;
  exeSha256?: string | null;
  error?: string | null;
  targetChangelist?: number | null;
  serverId?: string | null;
  serverKind?: string | null;
  runtimeManaged?: boolean | null;
}

// The builds the interface knows by their version name.
const BUILD_NAMES: Readonly<Record<number, string>> = { 647472: '1.14.7' };

/** The first and last 12 characters of a digest around an ellipsis. */
export function shortDigest(hex: string): string {
  return hex.length <= 24 ? hex : `${hex.slice(0, 12)}…${hex.slice(-12)}`;
}

function readStatus(raw: unknown): RuntimeInstallStatus | null {
  return typeof raw === 'object' && raw !== null && typeof (raw as { located?: unknown }).located === 'boolean'
    ? (raw as RuntimeInstallStatus)
    : null;
}

const errorOf = (e: unknown, fallback: string) => (parse_core_error(e) ? core_error_message(e) : fallback);

/**
 * The game's installation details and its runtime in the game's settings dialog: the folder with
 * its executable's digest and target build, and the runtime's verification. `onChanged` tells the
 * dialog's owner that the install status changed. While the game is not located on a server that
 * is not local, the base install's panel of the dialog stands in its place.
 */
export function GameRuntimeSection({ onChanged }: { onChanged?: () => void }) {
  const { t } = useI18n();
  const [status, setStatus] = useState<RuntimeInstallStatus | null>(null);
  const [opening, setOpening] = useState(false);
  const [verifying, setVerifying] = useState(false);
  const [message, setMessage] = useState<{ tone: 'good' | 'bad'; text: string } | null>(null);
  const [folderError, setFolderError] = useState<string | null>(null);

  const reload = useCallback(() => {
    let gone = false;
    void getInstallStatus().then(
      (raw) => {
        if (!gone) setStatus(readStatus(raw));
      },
      () => undefined,
    );
    return () => {
      gone = true;
    };
  }, []);
  useEffect(() => reload(), [reload]);

  const chooseFolder = async () => {
    setOpening(true);
    setFolderError(null);
    try {
      const next = readStatus(await pickInstallPath(status?.serverId ?? null));
      if (next) setStatus(next);
      onChanged?.();
    } catch (e) {
      setFolderError(error_text(e));
    } finally {
      setOpening(false);
    }
  };

  const verify = async () => {
    setVerifying(true);
    setMessage(null);
    try {
      const shown = verifyMessage(await verifyGame());
      setMessage({ tone: shown.tone, text: t(shown.key) });
    } catch (e) {
      setMessage({ tone: 'bad', text: errorOf(e, t('library.verify.failed')) });
    } finally {
      setVerifying(false);
      reload();
      onChanged?.();
    }
  };

  if (!status) {
    return (
      <section className="kframe settings-panel game-runtime-section">
        <p className="section-desc">{t('games.runtime.checking')}</p>
      </section>
    );
  }

  if (!status.located) {
    if (status.serverKind !== 'local') return null;
    return (
      <section className="kframe settings-panel game-runtime-section">
        <h3 className="section-title">{t('games.runtime.noInstall')}</h3>
        <div className="settings-actions">
          <Button variant="secondary" loading={opening} loadingLabel={t('games.runtime.opening')} onClick={() => void chooseFolder()}>
            {t('games.runtime.locate')}
          </Button>
        </div>
        {folderError && (
          <p className="feedback bad" role="alert">
            {folderError}
          </p>
        )}
      </section>
    );
  }

  const build = status.targetChangelist ?? null;
  const target =
    build === null
      ? '—'
      : BUILD_NAMES[build]
        ? t('games.runtime.targetNamed', { name: BUILD_NAMES[build], build })
        : t('games.runtime.targetBuild', { build });
  const managed = status.runtimeManaged !== false;

  return (
    <section className="kframe settings-panel game-runtime-section" aria-label={t('games.runtime.title')}>
      <dl className="runtime-details">
        <dt>{t('games.runtime.folder')}</dt>
        <dd className="mono truncate" title={status.exePath ?? ''}>
          {status.exePath}
        </dd>
        <dt>{t('games.runtime.exeHash')}</dt>
        <dd className="mono">{status.exeSha256 ? shortDigest(status.exeSha256) : t('games.runtime.notAvailable')}</dd>
        <dt>{t('games.runtime.target')}</dt>
        <dd>{target}</dd>
        {status.error && (
          <>
            <dt>{t('games.runtime.status')}</dt>
            <dd className="status-bad">{core_error_message(status.error)}</dd>
          </>
        )}
      </dl>
      <div className="settings-actions">
        <Button variant="secondary" size="sm" loading={opening} loadingLabel={t('games.runtime.opening')} onClick={() => void chooseFolder()}>
          {t('games.runtime.changeFolder')}
        </Button>
      </div>
      {folderError && (
        <p className="feedback bad" role="alert">
          {folderError}
        </p>
      )}
      <h3 className="section-title">{t('games.runtime.title')}</h3>
      {managed ? (
        <>
          <p className="section-desc">{t('games.runtime.managed')}</p>
          <div className="settings-actions">
            <Button variant="secondary" loading={verifying} loadingLabel={t('library.verifying')} onClick={() => void verify()}>
              {t(status.error ? 'library.repairRuntime' : 'library.verifyRuntime')}
            </Button>
          </div>
          <p className="section-desc">{t('games.runtime.note')}</p>
          {message && (
            <p className={`feedback ${message.tone === 'good' ? 'ok' : 'bad'}`} role={message.tone === 'good' ? 'status' : 'alert'}>
              {message.text}
            </p>
          )}
        </>
      ) : (
        <p className="section-desc">{t('games.runtime.own')}</p>
      )}
    </section>
  );
}
