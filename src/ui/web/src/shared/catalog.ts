/** The game the launcher is built around; first-run signals and update calls name it. */
export const GRAVEWIND = 'gravewind';

export type Platform = 'windows' | 'macos' | 'linux';

/** One module a game declares: its type, the contract it speaks and its place on the game page. */
export interface ModuleDeclaration {
  type: string;
  contract: string;
  order: number;
  platforms?: readonly Platform[];
}

/** The interface's built-in record of a catalog game. */
export interface GameCatalogEntry {
  id: string;
  /** Translated into the game's display name. */
  nameKey: string;
  /** The edition's name, the tag line and the store page's description. */
  editionKey: string;
  taglineKey: string;
  aboutKey: string;
  /** "live" released, "soon" not released. */
  section: 'live' | 'soon';
  modules: readonly ModuleDeclaration[];
  /** The platforms the game runs on, for modules that name none of their own. */
  platforms: readonly Platform[];
  /** Whether adding the game asks if the player already has an account in it. */
  accountChoice: boolean;
}

export const CATALOG: readonly GameCatalogEntry[] = [
  {
    id: GRAVEWIND,
    nameKey: 'library.gameTitle',
    editionKey: 'catalog.gravewind.edition',
    taglineKey: 'catalog.gravewind.tagline',
    aboutKey: 'catalog.gravewind.about',
    section: 'live',
    modules: [
      { type: 'news', contract: 'news.v1', order: 10 },
      { type: 'patch-notes', contract: 'news.v1', order: 20 },
      { type: 'social', contract: 'social.v1', order: 40 },
      { type: 'gamename', contract: 'gamename.v1', order: 50 },
    ],
    platforms: ['windows', 'linux'],
    accountChoice: false,
  },
];

/** Ids of every game in the interface's catalog (library entries and per-game settings keep only these). */
export const CATALOG_GAME_IDS: readonly string[] = CATALOG.map((g) => g.id);

export function isCatalogGame(id: unknown): id is string {
  return typeof id === 'string' && CATALOG_GAME_IDS.includes(id);
}

export function catalogEntry(id: string): GameCatalogEntry | null {
  return CATALOG.find((g) => g.id === id) ?? null;
}

/** Whether the game declares a module of that type and contract. */
export function hasModule(game: GameCatalogEntry | null, type: string, contract: string): boolean {
  return !!game?.modules.some((m) => m.type === type && m.contract === contract);
}

/** The platform the interface runs on, from the web view's own report; "other" when unknown. */
export function currentPlatform(nav: Pick<Navigator, 'userAgent' | 'platform'> = navigator): Platform | 'other' {
  const text = `${nav.platform} ${nav.userAgent}`;
  if (/Win/.test(text)) return 'windows';
  if (/Mac/.test(text)) return 'macos';
  if (/Linux|X11/.test(text)) return 'linux';
  return 'other';
}
