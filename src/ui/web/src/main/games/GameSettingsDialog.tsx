import { Dialog } from '../../shared/controls';
import { useI18n } from '../../shared/i18n/useI18n';
import { InstallHost } from '../install/InstallHost';
import { GameRuntimeSection } from './GameRuntimeSection';
import { GraphicsSettingsCard } from './GraphicsSettingsCard';

/**
 * The game's settings dialog: the installation details and the runtime, the base install's panel
 * (its repair section, or the install panel while the game is not there), then the graphics card.
 */
export function GameSettingsDialog({ name, onClose }: { name: string; onClose: () => void }) {
  const { t } = useI18n();
  return (
    <Dialog title={t('games.settings.title', { name })} onClose={onClose} className="game-settings-modal">
      <div className="game-settings-body">
        <GameRuntimeSection />
        <InstallHost repair />
        <GraphicsSettingsCard />
      </div>
    </Dialog>
  );
}
