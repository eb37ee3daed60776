import { isCatalogGame } from '../catalog';
import { readJson, writeItem } from '../storage';

export const UPDATE_PREFS_KEY = 'quillmor.downloads.v1';
export const SPEED_LIMITS = [0, 1, 2, 5, 10, 25] as const;

export interface UpdatePrefsValue {
  launcherAutoUpdate: boolean;
  gamesAutoUpdate: boolean;
  perGame: Record<string, 'on' | 'off'>;
  speedLimitMbps: (typeof SPEED_LIMITS)[number];
  backgroundDownloads: boolean;
}

export function normaliseUpdatePrefs(raw: unknown): UpdatePrefsValue {
  const o = typeof raw === 'object' && raw !== null && !Array.isArray(raw) ? (raw as Record<string, unknown>) : {};
  const perGame: Record<string, 'on' | 'off'> = {};
  if (typeof o.perGame === 'object' && o.perGame !== null && !Array.isArray(o.perGame)) {
    for (const [id, v] of Object.entries(o.perGame)) if (isCatalogGame(id) && (v === 'on' || v === 'off')) perGame[id] = v;
  }
  return {
    launcherAutoUpdate: o.launcherAutoUpdate !== false,
    gamesAutoUpdate: o.gamesAutoUpdate !== false,
    perGame,
    speedLimitMbps: (SPEED_LIMITS as readonly unknown[]).includes(o.speedLimitMbps)
      ? (o.speedLimitMbps as UpdatePrefsValue['speedLimitMbps'])
      : 0,
    backgroundDownloads: o.backgroundDownloads !== false,
  };
}

export function effectiveAutoUpdate(prefs: UpdatePrefsValue, gameId: string): boolean {
  const own = prefs.perGame[gameId];
  return own === undefined ? prefs.gamesAutoUpdate : own === 'on';
}

export class UpdatePrefsStore {
  private value = normaliseUpdatePrefs(readJson(UPDATE_PREFS_KEY));
  private readonly listeners = new Set<() => void>();

  get = (): UpdatePrefsValue => this.value;
  subscribe = (l: () => void): (() => void) => {
    this.listeners.add(l);
    return () => this.listeners.delete(l);
  };

  update(partial: Partial<UpdatePrefsValue>): void {
    this.value = normaliseUpdatePrefs({ ...this.value, ...partial });
    writeItem(UPDATE_PREFS_KEY, JSON.stringify(this.value));
    for (const l of [...this.listeners]) l();
  }

  /** "inherit" removes the game's own choice. */
  setGame(gameId: string, choice: 'on' | 'off' | 'inherit'): void {
    const perGame = { ...this.value.perGame };
    if (choice === 'inherit') delete perGame[gameId];
    else perGame[gameId] = choice;
    this.update({ perGame });
  }
}

export const updatePrefs = new UpdatePrefsStore();
