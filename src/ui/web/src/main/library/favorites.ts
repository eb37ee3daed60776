import { readJson, writeItem } from '../../shared/storage';

export const FAVORITES_KEY = 'quillmor.favorites.v1';

function readFavorites(): string[] {
  const v = readJson(FAVORITES_KEY);
  return Array.isArray(v) && v.every((x) => typeof x === 'string') ? v : [];
}

/** The favourite game ids of this computer, read once when the interface loads; not tied to an account. */
class Favorites {
  private ids: readonly string[] = readFavorites();
  private readonly listeners = new Set<() => void>();

  get = (): readonly string[] => this.ids;

  subscribe = (l: () => void): (() => void) => {
    this.listeners.add(l);
    return () => this.listeners.delete(l);
  };

  toggle(gameId: string): void {
    this.ids = this.ids.includes(gameId) ? this.ids.filter((id) => id !== gameId) : [...this.ids, gameId];
    writeItem(FAVORITES_KEY, JSON.stringify(this.ids));
    for (const l of [...this.listeners]) l();
  }

  /** For tests: read the stored list again. */
  reload(): void {
    this.ids = readFavorites();
  }
}

export const favorites = new Favorites();
