import { useSyncExternalStore } from 'react';
import { useI18n } from '../../shared/i18n/useI18n';
import { GameNamePendingBadge } from '../gamename/GameNameProvider';
import type { CardState } from '../games/gameState';
import { StateBadge } from '../games/StateBadge';
import { favorites } from './favorites';
import { GameCover } from './GameCover';
import { useGameScreenSlots } from './screenSlots';

function StarIcon({ filled }: { filled: boolean }) {
  return (
    <svg viewBox="0 0 24 24" width={18} height={18} fill={filled ? 'currentColor' : 'none'} stroke="currentColor" strokeWidth={1.7} aria-hidden="true">
      <path d="m12 3.5 2.6 5.3 5.9.9-4.3 4.1 1 5.8-5.2-2.7-5.2 2.7 1-5.8-4.3-4.1 5.9-.9z" />
    </svg>
  );
}

function RemoveIcon() {
  return (
    <svg viewBox="0 0 24 24" width={17} height={17} fill="none" stroke="currentColor" strokeWidth={1.7} aria-hidden="true">
      <path d="M4 7h16M9 7V4.5h6V7M6.5 7l1 13h9l1-13" />
    </svg>
  );
}

export const useFavorites = () => useSyncExternalStore(favorites.subscribe, favorites.get, favorites.get);

/** A library game's cover card; `onOpen` and `onRemove` are left out where a screen has no use for them. */
export function GameCard({
  gameId,
  name,
  state,
  onOpen,
  onRemove,
}: {
  gameId: string;
  name: string;
  state: CardState;
  onOpen?: () => void;
  onRemove?: () => void;
}) {
  const { t } = useI18n();
  const favs = useFavorites();
  const slots = useGameScreenSlots();
  const favorite = favs.includes(gameId);
  const favLabel = t(favorite ? 'library.fav.remove' : 'library.fav.add', { name });
  const cover = (
    <GameCover gameId={gameId} name={name}>
      <span className="game-cover-badges">
        <StateBadge state={state} />
        <GameNamePendingBadge gameId={gameId} />
      </span>
    </GameCover>
  );
  return (
    <li className="game-card kframe" data-game={gameId}>
      {onOpen ? (
        <button type="button" className="game-card-open" aria-label={t('gamePage.open', { name })} onClick={onOpen}>
          {cover}
        </button>
      ) : (
        cover
      )}
      <div className="game-card-foot">
        <span className="game-card-name">{name}</span>
        <button type="button" className="icon-button game-fav" aria-label={favLabel} title={favLabel} aria-pressed={favorite} onClick={() => favorites.toggle(gameId)}>
          <StarIcon filled={favorite} />
        </button>
        {onRemove && (
          <button
            type="button"
            className="icon-button game-remove"
            aria-label={t('library.remove.aria', { name })}
            title={t('library.remove')}
            onClick={onRemove}
          >
            <RemoveIcon />
          </button>
        )}
      </div>
      {slots.playControl && <div className="game-card-play">{slots.playControl(gameId, 'cover')}</div>}
    </li>
  );
}
