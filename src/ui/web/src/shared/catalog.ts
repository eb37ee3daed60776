/** The game the launcher is built around; first-run signals and update calls name it. */
export const GRAVEWIND = 'gravewind';

/** Ids of every game in the interface's catalog (library entries and per-game settings keep only these). */
export const CATALOG_GAME_IDS: readonly string[] = [GRAVEWIND];

export function isCatalogGame(id: unknown): id is string {
  return typeof id === 'string' && CATALOG_GAME_IDS.includes(id);
}
