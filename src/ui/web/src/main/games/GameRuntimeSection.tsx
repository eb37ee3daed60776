import { useState } from 'react';
import { pickInstallPath, verifyGame } from '../../shared/api';
import { Button } from '../../shared/controls';
import { core_error_message, error_text, parse_core_error } from '../../shared/errors/messages';
import { useI18n } from '../../shared/i18n/useI18n';
import type { ServerInstallStatus } from '../install/useServerInstallStatus';
import { verifyMessage } from '../play/RuntimeSection';
import { installFolderOf } from '../servers/InstallFolderCard';

// The builds the interface knows by their version name.
const BUILD_NAMES: Readonly<Record<number, string>> = { 647472: '1.14.7' };

/** The first and last 12 characters of a digest around an ellipsis. */
export function shortDigest(hex: string): string {
  return hex.length <= 24 ? hex : `${hex.slice(0, 12)}…${hex.slice(-12)}`;
}

const errorOf = (e: unknown, fallback: string) => (parse_core_error(e) ? core_error_message(e) : fallback);

/**
 * The game's installation details and its runtime in the game's settings dialog: the folder with
 * its executable's digest and target build, and the runtime's verification. The dialog reads the
 * install status once (`install`) and hears of every change (`onChanged`); while the runtime is
 * verified (`verifying`) the dialog holds its other actions. While the game is not located on a
 * server that is not local, the base install's panel of the dialog stands in its place.
 */
export function GameRuntimeSection({
  install,
  onChanged,
  verifying,
  onVerifying,
}: {
  install: ServerInstallStatus;
  onChanged: () => void;
  verifying: boolean;
  onVerifying: (running: boolean) => void;
}) {
  const { t } = useI18n();
  const { status, set } = install;
  const [opening, setOpening] = useState(false);
  const [message, setMessage] = useState<{ tone: 'good' | 'bad'; text: string } | null>(null);
  const [folderError, setFolderError] = useState<string | null>(null);

  const chooseFolder = async () => {
    setOpening(true);
    setFolderError(null);
    try {
      set(await pickInstallPath(status?.serverId ?? null));
      onChanged();
    } catch (e) {
      setFolderError(error_text(e));
    } finally {
      setOpening(false);
    }
  };

  const verify = async () => {
    onVerifying(true);
    setMessage(null);
    try {
      const shown = verifyMessage(await verifyGame());
      setMessage({ tone: shown.tone, text: t(shown.key) });
    } catch (e) {
      setMessage({ tone: 'bad', text: errorOf(e, t('library.verify.failed')) });
    } finally {
      onVerifying(false);
      onChanged();
    }
  };

  if (!status) {
    return (
      <section className="kframe settings-panel game-runtime-section">
        <p className="section-desc">{t('library.runtime.checking')}</p>
      </section>
    );
  }

  if (!status.located) {
    if (status.serverKind !== 'local') return null;
    return (
      <section className="kframe settings-panel game-runtime-section" aria-label={t('library.none.title')}>
        <h3 className="section-title">{t('library.none.title')}</h3>
        <p className="section-desc">{t('library.none.desc')}</p>
        <div className="settings-actions">
          <Button variant="secondary" loading={opening} loadingLabel={t('library.none.opening')} onClick={() => void chooseFolder()}>
            {t('library.none.locate')}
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

  const build = status.targetChangelist;
  const target =
    build === null
      ? '—'
      : BUILD_NAMES[build]
        ? t('games.runtime.targetNamed', { name: BUILD_NAMES[build], build })
        : t('games.runtime.targetBuild', { build });
  const managed = status.runtimeManaged;
  // The folder the game lives in; the executable's own path stays in the tooltip.
  const folder = status.exePath ? installFolderOf(status.exePath) : null;

  return (
    <section className="kframe settings-panel game-runtime-section" aria-label={t('library.installationDetails')}>
      <h3 className="section-title">{t('library.installationDetails')}</h3>
      <dl className="runtime-details">
        <dt>{t('library.gameFolder')}</dt>
        <dd className="mono truncate" title={status.exePath ?? ''} data-testid="game-folder">
          {folder ?? t('library.notAvailable')}
        </dd>
        <dt>{t('library.exeSha')}</dt>
        <dd className="mono" title={status.exeSha256 ?? undefined} data-testid="exe-sha">
          {status.exeSha256 ? shortDigest(status.exeSha256) : t('library.notAvailable')}
        </dd>
        <dt>{t('library.launcherTarget')}</dt>
        <dd>{target}</dd>
        {status.error && (
          <>
            <dt>{t('library.status')}</dt>
            <dd className="status-bad" data-testid="install-problem">
              {core_error_message(status.error)}
            </dd>
          </>
        )}
      </dl>
      <div className="settings-actions">
        <Button
          variant="secondary"
          size="sm"
          loading={opening}
          loadingLabel={t('library.opening')}
          disabled={verifying}
          onClick={() => void chooseFolder()}
        >
          {t('library.changeFolder')}
        </Button>
      </div>
      {folderError && (
        <p className="feedback bad" role="alert">
          {folderError}
        </p>
      )}
      <h3 className="section-title">{t('library.runtimeTitle')}</h3>
      {managed ? (
        <>
          <p className="section-desc">{t('library.runtime.signedOverlay')}</p>
          <div className="settings-actions">
            <Button variant="secondary" loading={verifying} loadingLabel={t('library.verifying')} onClick={() => void verify()}>
              {t(status.error ? 'library.repairRuntime' : 'library.verifyRuntime')}
            </Button>
          </div>
          <p className="section-desc">{t('library.signedNote')}</p>
          {message && (
            <p className={`feedback ${message.tone === 'good' ? 'ok' : 'bad'}`} role={message.tone === 'good' ? 'status' : 'alert'}>
              {message.text}
            </p>
          )}
        </>
      ) : (
        <p className="section-desc">{t('library.runtime.own')}</p>
      )}
    </section>
  );
}
