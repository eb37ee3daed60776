import gravewindCover from './art/gravewind/cover.jpg';
import gravewindHero from './art/gravewind/hero.jpg';
import gravewindLogo from './art/gravewind/logo.png';

/** A catalog game's bundled pictures: the wide hero image, the portrait cover and the word-mark. */
export interface GameArt {
  hero: string;
  cover: string;
  logo: string;
}

const ART: Readonly<Record<string, GameArt>> = {
  gravewind: { hero: gravewindHero, cover: gravewindCover, logo: gravewindLogo },
};

/** The pictures of a game, or null for a game that has none (its name is drawn instead). */
export function gameArt(gameId: string): GameArt | null {
  return ART[gameId] ?? null;
}
