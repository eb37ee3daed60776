import { useCallback, useEffect, useState } from 'react';
import { listServers, pickInstallPath } from '../../shared/api';
import { Button } from '../../shared/controls';
import { core_error_message, error_text } from '../../shared/errors/messages';
import { useI18n } from '../../shared/i18n/useI18n';
import { useServers, type ServerEntry } from '../providers/ServersProvider';

const EXE_TAILS = [
  '\\Morrow\\Binaries\\Win64\\Gravewind-Win64-Shipping.exe',
  '\\Binaries\\Win64\\Gravewind-Win64-Shipping.exe',
  '\\Gravewind-Win64-Shipping.exe',
];

/**
 * The install folder shown for a game file path: the first known tail cut off, ignoring letter
 * case (and, since paths here may be POSIX ones, whichever separator they use).
 */
export function installFolderOf(path: string): string {
  const plain = path.toLowerCase().replaceAll('/', '\\');
  for (const tail of EXE_TAILS) if (plain.endsWith(tail.toLowerCase())) return path.slice(0, path.length - tail.length);
  return path;
}

/** The official install's folder, for the download section of the settings. */
export function InstallFolderCard() {
  const { t } = useI18n();
  const { sync } = useServers();
  const [official, setOfficial] = useState<ServerEntry | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const read = useCallback(
    () =>
      listServers().then((rows) => {
        sync(rows);
        const row = Array.isArray(rows) ? (rows as ServerEntry[]).find((r) => r?.id === 'official') : undefined;
        setOfficial(row ?? null);
      }),
    [sync],
  );

  useEffect(() => {
    read().catch((e: unknown) => setError(error_text(e)));
  }, [read]);

  const choose = async () => {
    setBusy(true);
    setError(null);
    try {
      await pickInstallPath('official', true);
    } catch (e) {
      setError(error_text(e));
    }
    await read().catch(() => undefined);
    setBusy(false);
  };

  const folder = typeof official?.folder === 'string' && official.folder !== '' ? official.folder : null;
  const problem = typeof official?.folderProblem === 'string' && official.folderProblem !== '' ? official.folderProblem : null;
  return (
    <section className="kframe settings-panel install-folder-card" aria-label={t('servers.folder.label')}>
      <h3 className="section-title">{t('servers.folder.label')}</h3>
      {official === null && error === null ? (
        <p className="section-desc">{t('common.loading')}</p>
      ) : folder ? (
        <p className="mono truncate settings-path" title={folder}>
          {installFolderOf(folder)}
          {official?.located !== true && !problem && <span className="status-bad"> {t('servers.folder.fileMissing')}</span>}
        </p>
      ) : official ? (
        <p className="section-desc">{t('servers.folder.none')}</p>
      ) : null}
      {problem && <p className="status-bad">{core_error_message(problem)}</p>}
      {error && (
        <p className="status-bad" role="alert">
          {error}
        </p>
      )}
      <div className="settings-actions">
        <Button variant="secondary" size="sm" loading={busy} loadingLabel={t('servers.folder.opening')} disabled={busy || official === null} onClick={() => void choose()}>
          {t(folder ? 'servers.folder.change' : 'servers.folder.choose')}
        </Button>
      </div>
    </section>
  );
}
