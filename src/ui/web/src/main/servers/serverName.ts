import { brandParams } from '../../shared/i18n/brand';
import type { Locale } from '../../shared/i18n/languages';
import type { ServerEntry } from '../providers/ServersProvider';

/**
 * How a server is named on screen: the official server by the game's name; a realm by its realm
 * name, then its own name when that differs; any other server by its trimmed name.
 */
export function serverDisplayName(server: ServerEntry, locale: Locale): string {
  if (server.kind === 'official') return brandParams(locale).game ?? '';
  const name = typeof server.name === 'string' ? server.name.trim() : '';
  const realm = typeof server.realmName === 'string' ? server.realmName.trim() : '';
  if (server.kind === 'ashveil_realm' && realm !== '') {
    return name !== '' && name.toLowerCase() !== realm.toLowerCase() ? `${realm} · ${name}` : realm;
  }
  return name;
}
