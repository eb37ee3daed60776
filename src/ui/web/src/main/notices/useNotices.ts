import { EMPTY_NOTICES, useRawNotices, type LauncherNotices } from '../providers/NoticesProvider';
import { useServers } from '../providers/ServersProvider';

/** The launcher notices while on the official network; both lists empty on a local server. */
export function useNotices(): LauncherNotices {
  const notices = useRawNotices();
  const { officialNetwork } = useServers();
  return officialNetwork ? notices : EMPTY_NOTICES;
}
