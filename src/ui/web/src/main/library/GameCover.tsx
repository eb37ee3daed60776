import type { ReactNode } from 'react';

/** A game's cover art: the game's name set over its own colours. */
export function GameCover({ gameId, name, children }: { gameId: string; name: string; children?: ReactNode }) {
  return (
    <div className="game-cover" data-cover={gameId} aria-hidden={children ? undefined : 'true'}>
      <span className="game-cover-title">{name}</span>
      {children}
    </div>
  );
}
