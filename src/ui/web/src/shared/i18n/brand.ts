import type { Locale } from './languages';

/** Names every translation receives as parameters. */
export const BrandNames = {
  networkName: 'QUILLMOR',
  gameName: 'Gravewind: The Ashveil',
  gameNamePtBr: 'Gravewind: O Véu de Cinzas',
  shortName: 'The Ashveil',
  realmLabel: 'QUILLMOR realm',
} as const;

export function brandParams(locale: Locale): Record<string, string> {
  return {
    network: BrandNames.networkName,
    game: locale === 'pt-BR' ? BrandNames.gameNamePtBr : BrandNames.gameName,
    short: BrandNames.shortName,
    realmLabel: BrandNames.realmLabel,
  };
}

export const BRAND_PARAM_NAMES: ReadonlySet<string> = new Set(['game', 'network', 'short', 'realmLabel']);
