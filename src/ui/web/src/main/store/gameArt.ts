import gravewindCover from './art/gravewind/cover.jpg';
import gravewindCoverSmall from './art/gravewind/cover-300.jpg';
import gravewindHero from './art/gravewind/hero.jpg';
import gravewindHeroSmall from './art/gravewind/hero-1200.jpg';
import gravewindLogo from './art/gravewind/logo.png';
import gravewindLogoSmall from './art/gravewind/logo-500.png';

/**
 * One picture at two sizes: `src` is cut to the largest size the screens show it at, `srcSet`
 * adds the full picture for screens of twice the density. The web view keeps a shown picture
 * decoded, so the full 1920 x 800 hero alone would hold 6 MiB where 2.3 MiB draw the same.
 */
export interface ArtPicture {
  src: string;
  srcSet: string;
}

/** A catalog game's bundled pictures: the wide hero image, the portrait cover and the word-mark. */
export interface GameArt {
  hero: ArtPicture;
  cover: ArtPicture;
  logo: ArtPicture;
}

const picture = (small: string, full: string): ArtPicture => ({ src: small, srcSet: `${small} 1x, ${full} 2x` });

const ART: Readonly<Record<string, GameArt>> = {
  gravewind: {
    hero: picture(gravewindHeroSmall, gravewindHero),
    cover: picture(gravewindCoverSmall, gravewindCover),
    logo: picture(gravewindLogoSmall, gravewindLogo),
  },
};

/** The pictures of a game, or null for a game that has none (its name is drawn instead). */
export function gameArt(gameId: string): GameArt | null {
  return ART[gameId] ?? null;
}
