import type { ReactNode } from 'react';
import { gameArt } from '../store/gameArt';

/** A game's cover art with its word-mark; a game without art shows its name over its own colours. */
export function GameCover({ gameId, name, children }: { gameId: string; name: string; children?: ReactNode }) {
  const art = gameArt(gameId);
  return (
    <div className={`game-cover${art ? ' has-art' : ''}`} data-cover={gameId} aria-hidden={children ? undefined : 'true'}>
      {art ? (
        <>
          <img className="game-cover-art" {...art.cover} alt="" decoding="async" draggable={false} />
          <img className="game-cover-logo" {...art.logo} alt={name} decoding="async" draggable={false} />
        </>
      ) : (
        <span className="game-cover-title">{name}</span>
      )}
      {children}
    </div>
  );
}
