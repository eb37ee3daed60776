import { useState } from 'react';
import { Button } from '../../shared/controls';
import { useI18n } from '../../shared/i18n/useI18n';
import { GameSettingsDialog } from './GameSettingsDialog';

const GAME_NAME = 'Gravewind';

/** The game's settings button and the dialog it opens. */
export function GameSettingsButton() {
  const { t } = useI18n();
  const [open, setOpen] = useState(false);
  return (
    <>
      <Button variant="secondary" onClick={() => setOpen(true)}>
        {t('games.settings.title', { name: GAME_NAME })}
      </Button>
      {open && <GameSettingsDialog name={GAME_NAME} onClose={() => setOpen(false)} />}
    </>
  );
}
