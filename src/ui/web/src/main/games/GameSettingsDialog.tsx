import { useState } from 'react';
import { Dialog } from '../../shared/controls';
import { error_text } from '../../shared/errors/messages';
import { useI18n } from '../../shared/i18n/useI18n';
import { InstallHost } from '../install/InstallHost';
import { GraphicsSettingsCard } from './GraphicsSettingsCard';
import { RuntimeSection } from '../play/RuntimeSection';
import { useInstallStatus } from './useInstallStatus';

/**
 * The game's settings dialog: the install screens' part first (the install panel while the game
 * is not located, the repair section once it is), then the runtime check when the launcher
 * manages the server's runtime (any server but a local one), then the graphics settings card,
 * shown only while the game's folder is located (the settings files belong to an installed game).
 */
export function GameSettingsDialog({ name, onClose }: { name: string; onClose: () => void }) {
  const { t } = useI18n();
  const { status, error, reload } = useInstallStatus();
  // A runtime check holds every other action of the dialog while it runs.
  const [verifying, setVerifying] = useState(false);
  return (
    <Dialog title={t('games.settings.title', { name })} onClose={onClose} className="game-settings-modal">
      <div className="game-settings-body">
        <InstallHost repair />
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
        {status?.located === true && status.serverKind !== 'local' && (
          <RuntimeSection repairRequired={status.failed} onBusy={setVerifying} onChanged={reload} />
        )}
        {status?.located === true && (
          <fieldset className="settings-hold" disabled={verifying}>
            <GraphicsSettingsCard />
          </fieldset>
        )}
        {status?.located === false && <p className="section-desc">{t('games.settings.notLocated')}</p>}
      </div>
    </Dialog>
  );
}
