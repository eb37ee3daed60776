import { CORE_ERROR_CODES, KEY_EXCEPTIONS, type CoreErrorCode } from './coreErrorCodes';

const camel = (words: string[]) =>
  words.map((w, i) => (i === 0 ? w.toLowerCase() : w.charAt(0) + w.slice(1).toLowerCase())).join('');

/** The translation key of a core code by the naming rule: area, then the rest in lower camel case. */
export function keyByRule(code: string): string {
  const rest = code.slice('CORE_'.length);
  for (const [prefix, area] of [
    ['GAME_INSTALL_', 'gameInstall'],
    ['GAME_FILES_', 'gameFiles'],
  ] as const) {
    if (rest.startsWith(prefix)) return `coreError.${area}.${camel(rest.slice(prefix.length).split('_'))}`;
  }
  const [area = '', ...words] = rest.split('_');
  return `coreError.${area.toLowerCase()}.${camel(words)}`;
}

/** Each core code with the one key of the "launcher" namespace that tells it. */
export const CoreErrorTable: ReadonlyMap<string, string> = new Map(
  CORE_ERROR_CODES.map((code) => [code, KEY_EXCEPTIONS[code] ?? keyByRule(code)]),
);

/** When play or an update start fails with one of these, the player is offered a repair. */
export const REPAIR_CODES: ReadonlySet<string> = new Set<CoreErrorCode>([
  'CORE_GAME_FILE_MISSING',
  'CORE_GAME_FILE_BLOCKED',
  'CORE_GAME_FILES_UNTRUSTED',
  'CORE_INSTALL_BINARIES_CORRUPT',
  'CORE_GAME_GRAVEWIND_FOLDER_FIXED',
  'CORE_LAUNCH_EXITED_IMMEDIATELY',
]);
