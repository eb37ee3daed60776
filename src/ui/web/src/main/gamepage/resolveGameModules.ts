import type { ModuleDeclaration, Platform } from '../../shared/catalog';

/** Module types the game page draws, with the contracts it understands. */
export const KNOWN_MODULES: Readonly<Record<string, { titleKey: string; contracts: readonly string[] }>> = {
  news: { titleKey: 'module.news.title', contracts: ['news.v1'] },
  'patch-notes': { titleKey: 'module.patchNotes.title', contracts: ['news.v1'] },
  social: { titleKey: 'module.social.title', contracts: ['social.v1'] },
};

export interface ResolvedModule {
  type: string;
  contract: string;
  order: number;
  state: 'ready' | 'updateLauncher';
}

const ALL_PLATFORMS: readonly Platform[] = ['windows', 'macos', 'linux'];

/**
 * The game page's sections for this platform: every declaration of a known type that names the
 * platform (or, without platforms of its own, whose game supports it), ready when its contract is
 * understood; sorted by order, then by declaration position. No result on an unknown platform.
 */
export function resolveGameModules(
  declarations: readonly ModuleDeclaration[],
  platform: Platform | 'other' | null | undefined,
  supported: readonly Platform[],
): ResolvedModule[] | null {
  if (!platform || platform === 'other') return null;
  const gamePlatforms = supported.filter((p) => ALL_PLATFORMS.includes(p));
  return declarations
    .map((d, i) => ({ d, i }))
    .filter(({ d }) => Object.hasOwn(KNOWN_MODULES, d.type) && (d.platforms ?? gamePlatforms).includes(platform))
    .sort((a, b) => a.d.order - b.d.order || a.i - b.i)
    .map(({ d }) => ({
      type: d.type,
      contract: d.contract,
      order: d.order,
      state: KNOWN_MODULES[d.type]!.contracts.includes(d.contract) ? ('ready' as const) : ('updateLauncher' as const),
    }));
}
