import type { SettingsSection } from '../settings/sectionStore';

export const PAGE_IDS = ['store', 'library', 'downloads', 'friends', 'achievements', 'settings', 'wallet', 'account'] as const;
export type PageId = (typeof PAGE_IDS)[number];

const FLAGS_ON: ReadonlySet<string> = new Set(['store', 'downloads', 'friends', 'achievements', 'wallet', 'usdt']);
export const featureOn = (flag: string): boolean => FLAGS_ON.has(flag);

export interface NavEntry {
  id: PageId;
  flag: string | null;
  group: 'upper' | 'lower';
}

export const NAV_ENTRIES: readonly NavEntry[] = [
  { id: 'store', flag: 'store', group: 'upper' },
  { id: 'library', flag: null, group: 'upper' },
  { id: 'downloads', flag: 'downloads', group: 'upper' },
  { id: 'friends', flag: 'friends', group: 'upper' },
  { id: 'achievements', flag: 'achievements', group: 'upper' },
  { id: 'settings', flag: null, group: 'lower' },
];

export const visibleEntries = (): NavEntry[] => NAV_ENTRIES.filter((e) => e.flag === null || featureOn(e.flag));

/** The page a new shell opens on: the library during a first run, else the first visible entry. */
export function firstPage(firstRun: boolean): PageId {
  if (firstRun) return 'library';
  return visibleEntries()[0]?.id ?? 'library';
}

/** `about` is the settings page opened on its about section. */
export function resolveTarget(page: string, section?: SettingsSection): { page: PageId; section: SettingsSection | null } {
  if (page === 'about') return { page: 'settings', section: 'about' };
  const known = (PAGE_IDS as readonly string[]).includes(page) ? (page as PageId) : 'library';
  return { page: known, section: section ?? null };
}

/** The top bar's title key per page; null where the page fills the top bar itself. */
export const TITLE_KEYS: Partial<Record<PageId, string>> = {
  library: 'library.ref.title',
  downloads: 'shell.nav.downloads',
  achievements: 'achievements.title',
  settings: 'shell.nav.settings',
  wallet: 'shell.nav.wallet',
};

/** The friends badge: nothing at 0, "9+" above 9. */
export function badgeText(count: number): string | null {
  if (!(count > 0)) return null;
  return count > 9 ? '9+' : String(Math.floor(count));
}
