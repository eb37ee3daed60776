import { readItem, readJson, removeItem, writeItem } from '../storage';

export const LAUNCHER_UPDATE_SEEN_KEY = 'quillmor.launcherUpdateSeen.v1';
export const FAVORITES_KEY = 'quillmor.favorites.v1';
export const VIA_PROVIDER_KEY = 'qlm.viaProvider';
export const DISPLAY_NAME_PROMPT_PREFIX = 'qlm.displayNamePrompt.';
export const POSTPONE_DAYS = 7;

export interface LauncherUpdateSeen {
  runningVersion: string;
  at: number;
}

/** When the player was first offered a launcher update while running this version. */
export function launcherUpdateSeen(runningVersion: string, now = Date.now()): LauncherUpdateSeen {
  const raw = readJson(LAUNCHER_UPDATE_SEEN_KEY) as Partial<LauncherUpdateSeen> | undefined;
  if (raw && typeof raw === 'object' && typeof raw.at === 'number' && raw.runningVersion === runningVersion && raw.at <= now) {
    return { runningVersion, at: raw.at };
  }
  const fresh = { runningVersion, at: now };
  writeItem(LAUNCHER_UPDATE_SEEN_KEY, JSON.stringify(fresh));
  return fresh;
}

export function readFavorites(): string[] {
  const raw = readJson(FAVORITES_KEY);
  return Array.isArray(raw) ? raw.filter((v): v is string => typeof v === 'string') : [];
}

export function toggleFavorite(gameId: string): string[] {
  const list = readFavorites();
  const next = list.includes(gameId) ? list.filter((g) => g !== gameId) : [...list, gameId];
  writeItem(FAVORITES_KEY, JSON.stringify(next));
  return next;
}

export const viaProvider = {
  read: (): string | null => readItem(VIA_PROVIDER_KEY),
  set: (accountId: string) => writeItem(VIA_PROVIDER_KEY, accountId),
  clear: () => removeItem(VIA_PROVIDER_KEY),
};

/** 53-bit string hash; the fallback where the web view has no digest function. */
export function cyrb53(text: string, seed: number): number {
  let h1 = 0xdeadbeef ^ seed;
  let h2 = 0x41c6ce57 ^ seed;
  for (let i = 0; i < text.length; i++) {
    const ch = text.charCodeAt(i);
    h1 = Math.imul(h1 ^ ch, 2654435761);
    h2 = Math.imul(h2 ^ ch, 1597334677);
  }
  h1 = Math.imul(h1 ^ (h1 >>> 16), 2246822507);
  h1 ^= Math.imul(h2 ^ (h2 >>> 13), 3266489909);
  h2 = Math.imul(h2 ^ (h2 >>> 16), 2246822507);
  h2 ^= Math.imul(h1 ^ (h1 >>> 13), 3266489909);
  return 4294967296 * (2097151 & h2) + (h1 >>> 0);
}

/** The storage key that remembers the display-name prompt was settled for an account. */
export async function displayNamePromptKey(accountId: string): Promise<string> {
  const subtle = typeof crypto !== 'undefined' ? crypto.subtle : undefined;
  if (subtle) {
    try {
      const digest = await subtle.digest('SHA-256', new TextEncoder().encode(accountId));
      const hex = [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('');
      return DISPLAY_NAME_PROMPT_PREFIX + hex.slice(0, 32);
    } catch {
      /* fall through to the plain hash */
    }
  }
  const hex = [1, 2].map((seed) => cyrb53(accountId, seed).toString(16).padStart(16, '0')).join('');
  return DISPLAY_NAME_PROMPT_PREFIX + hex.slice(0, 32);
}
