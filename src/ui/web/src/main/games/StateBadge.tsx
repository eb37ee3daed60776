import { useI18n } from '../../shared/i18n/useI18n';
import type { CardState } from './gameState';

const TONE: Record<CardState, string> = {
  checking: 'muted',
  installed: 'good',
  notInstalled: 'muted',
  updateAvailable: 'warn',
  needsAttention: 'warn',
  running: 'free',
  comingSoon: 'gold',
  installing: 'free',
  installPaused: 'warn',
};

/** A game's state with its translated label. */
export function StateBadge({ state }: { state: CardState }) {
  const { t } = useI18n();
  return (
    <span className={`kbadge ${TONE[state]}`} data-state={state}>
      {t(`games.state.${state}`)}
    </span>
  );
}
