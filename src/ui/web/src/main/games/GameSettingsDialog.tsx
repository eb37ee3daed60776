import { useState } from 'react';
import { Dialog } from '../../shared/controls';
import { error_text } from '../../shared/errors/messages';
import { useI18n } from '../../shared/i18n/useI18n';
import { InstallHost } from '../install/InstallHost';
import { useServerInstallStatus } from '../install/useServerInstallStatus';
import { GameRuntimeSection } from './GameRuntimeSection';
import { GraphicsSettingsCard } from './GraphicsSettingsCard';

/**
 * The game's settings dialog: the installation details and the runtime, the base install's panel
 * (its repair section, or the install panel while the game is not there), then the graphics card,
 * shown only while the game's folder is located (the settings files belong to an installed game).
 * Its parts share one read of the install status; every change they make is read again and told
 * to the dialog's owner (`onChanged`). While the runtime is verified every other action waits.
 */
export function GameSettingsDialog({ name, onClose, onChanged }: { name: string; onClose: () => void; onChanged?: () => void }) {
  const { t } = useI18n();
  const install = useServerInstallStatus();
  const { status, error } = install;
  const [verifying, setVerifying] = useState(false);
  const changed = () => {
    install.reload();
    onChanged?.();
  };
  return (
    <Dialog title={t('games.settings.title', { name })} onClose={onClose} className="game-settings-modal" closeLabel={t('common.close')}>
      <fieldset className="game-settings-body" disabled={verifying}>
        <GameRuntimeSection install={install} onChanged={changed} verifying={verifying} onVerifying={setVerifying} />
        <InstallHost repair install={install} onChanged={changed} />
        {status === null && error !== null && (
          <p className="feedback bad" role="alert">
            {error_text(error)}
          </p>
        )}
        {status === null && error === null && (
          <div className="graphics-loading" role="status">
            <span className="spinner" aria-hidden="true" />
            {t('common.loading')}
          </div>
        )}
        {status?.located === true && <GraphicsSettingsCard />}
        {status?.located === false && <p className="section-desc">{t('games.settings.notLocated')}</p>}
      </fieldset>
    </Dialog>
  );
}
