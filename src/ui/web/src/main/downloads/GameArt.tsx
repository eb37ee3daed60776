import { GRAVEWIND } from '../../shared/catalog';

/** A small tile standing for a game in lists; the launcher's own game wears its colours. */
export function GameArt({ gameId, name }: { gameId: string; name: string }) {
  return (
    <span className={gameId === GRAVEWIND ? 'game-art is-gravewind' : 'game-art'} aria-hidden="true">
      {name.trim().charAt(0).toUpperCase() || '?'}
    </span>
  );
}
