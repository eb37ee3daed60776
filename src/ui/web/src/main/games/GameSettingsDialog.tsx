import { Dialog } from '../../shared/controls';
import { useI18n } from '../../shared/i18n/useI18n';
import { InstallHost } from '../install/InstallHost';
import { GraphicsSettingsCard } from './GraphicsSettingsCard';

/**
 * The game's settings dialog. Its last section is the graphics settings card; the installation
 * details, the runtime and the update sections come before it once the game's install screens
 * stand, which also show the card only while the game's folder is located.
 */
export function GameSettingsDialog({ name, onClose }: { name: string; onClose: () => void }) {
  const { t } = useI18n();
  return (
    <Dialog title={t('games.settings.title', { name })} onClose={onClose} className="game-settings-modal">
      <div className="game-settings-body">
        <InstallHost repair />
        <GraphicsSettingsCard />
      </div>
    </Dialog>
  );
}
