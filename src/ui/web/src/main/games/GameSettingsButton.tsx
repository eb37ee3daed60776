import { useState } from 'react';
import { Button } from '../../shared/controls';
import { useI18n } from '../../shared/i18n/useI18n';
import { GameSettingsDialog } from './GameSettingsDialog';

function GearIcon() {
  return (
    <svg viewBox="0 0 24 24" width={18} height={18} fill="none" stroke="currentColor" strokeWidth={1.7} aria-hidden="true">
      <circle cx="12" cy="12" r="3.2" />
      <path d="M19.4 15a1.7 1.7 0 0 0 .3 1.8l.1.1a2 2 0 1 1-2.8 2.8l-.1-.1a1.7 1.7 0 0 0-1.8-.3 1.7 1.7 0 0 0-1 1.5V21a2 2 0 1 1-4 0v-.1a1.7 1.7 0 0 0-1.1-1.5 1.7 1.7 0 0 0-1.8.3l-.1.1a2 2 0 1 1-2.8-2.8l.1-.1a1.7 1.7 0 0 0 .3-1.8 1.7 1.7 0 0 0-1.5-1H3a2 2 0 1 1 0-4h.1a1.7 1.7 0 0 0 1.5-1.1 1.7 1.7 0 0 0-.3-1.8l-.1-.1a2 2 0 1 1 2.8-2.8l.1.1a1.7 1.7 0 0 0 1.8.3H9a1.7 1.7 0 0 0 1-1.5V3a2 2 0 1 1 4 0v.1a1.7 1.7 0 0 0 1 1.5 1.7 1.7 0 0 0 1.8-.3l.1-.1a2 2 0 1 1 2.8 2.8l-.1.1a1.7 1.7 0 0 0-.3 1.8V9a1.7 1.7 0 0 0 1.5 1H21a2 2 0 1 1 0 4h-.1a1.7 1.7 0 0 0-1.5 1z" />
    </svg>
  );
}

/** The game's settings button (a gear on the game page) and the dialog it opens; `onChanged` hears what the dialog changed. */
export function GameSettingsButton({ name, gear = false, onChanged }: { name: string; gear?: boolean; onChanged?: () => void }) {
  const { t } = useI18n();
  const [open, setOpen] = useState(false);
  const label = t('gamePage.settings.open', { name });
  return (
    <>
      {gear ? (
        <button type="button" className="icon-button game-settings-gear" aria-label={label} title={label} onClick={() => setOpen(true)}>
          <GearIcon />
        </button>
      ) : (
        <Button variant="secondary" size="sm" aria-label={label} onClick={() => setOpen(true)}>
          <GearIcon />
          {t('games.settings.title', { name })}
        </Button>
      )}
      {open && <GameSettingsDialog name={name} onClose={() => setOpen(false)} onChanged={onChanged} />}
    </>
  );
}
