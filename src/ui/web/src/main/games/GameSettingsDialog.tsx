import { Dialog } from '../../shared/controls';
import { error_text } from '../../shared/errors/messages';
import { useI18n } from '../../shared/i18n/useI18n';
import { InstallHost } from '../install/InstallHost';
import { GameRuntimeSection } from './GameRuntimeSection';
import { GraphicsSettingsCard } from './GraphicsSettingsCard';
import { useInstallStatus } from './useInstallStatus';

/**
 * The game's settings dialog: the installation details and the runtime, the base install's panel
 * (its repair section, or the install panel while the game is not there), then the graphics card,
 * shown only while the game's folder is located (the settings files belong to an installed game).
 */
export function GameSettingsDialog({ name, onClose }: { name: string; onClose: () => void }) {
  const { t } = useI18n();
  const { status, error } = useInstallStatus();
  return (
    <Dialog title={t('games.settings.title', { name })} onClose={onClose} className="game-settings-modal">
      <div className="game-settings-body">
        <GameRuntimeSection />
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
        {status?.located === true && <GraphicsSettingsCard />}
        {status?.located === false && <p className="section-desc">{t('games.settings.notLocated')}</p>}
      </div>
    </Dialog>
  );
}
