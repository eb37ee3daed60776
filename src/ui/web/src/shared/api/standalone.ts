import { GRAVEWIND } from '../catalog';
import { cmd, flag, optional, send, withDefault } from './declare';

export const standaloneRows = {
  getInstallStatus: cmd('get_install_status', optional('serverId')),
  graphicsSettings: cmd('gravewind_graphics_settings'),
  saveGraphicsSettings: cmd('save_gravewind_graphics_settings', 'change'),
  restoreGraphicsSettings: cmd('restore_gravewind_graphics_settings'),
  pickInstallPath: cmd('pick_install_path', optional('serverId'), flag('ownFolder')),
  installOverview: cmd('game_install_overview'),
  installChooseFolder: cmd('game_install_choose_folder'),
  installStart: cmd('game_install_start'),
  installResume: cmd('game_install_resume'),
  installRepair: cmd('game_install_repair'),
  installPause: cmd('game_install_pause'),
  listServers: cmd('list_servers'),
  acknowledgeLocalServer: cmd('acknowledge_local_server', 'serverId', 'remember'),
  selectServer: cmd('select_server', 'serverId'),
  realmLookup: cmd('realm_lookup', 'serverId'),
  setRealmHostKey: cmd('set_realm_host_key', 'serverId'),
  checkRuntimeUpdate: cmd('check_runtime_update', withDefault('channel', 'stable')),
  verifyGame: cmd('game_update_verify', 'gameId'),
  getPolicy: cmd('native_get_policy', optional('serverId')),
  getServerStatus: cmd('native_get_server_status', optional('serverId')),
  officialPlay: cmd('native_official_play'),
  launcherNotices: cmd('native_launcher_notices'),
  getLogPaths: cmd('native_get_log_paths'),
  openLogFolder: cmd('native_open_log_folder'),
  recentSessions: cmd('native_recent_sessions', 'accountId', withDefault('limit', 5)),
  firstRunTake: cmd('first_run_take'),
  downloadsView: cmd('downloads_view'),
  gameUpdateView: cmd('game_update_view', 'gameId'),
  reportError: cmd('ui_report_error', 'screen', 'kind'),
  launcherUpdateHoldReason: cmd('launcher_update_hold_reason'),
  launcherUpdateLastFailure: cmd('launcher_update_last_failure'),
  launcherInstallUpdate: cmd('launcher_install_update'),
  launcherRelaunch: cmd('launcher_relaunch'),
  launcherExit: cmd('launcher_exit'),
  systemLanguages: cmd('native_system_languages'),
  setUiLocale: cmd('set_ui_locale', 'locale'),
} as const;

const r = standaloneRows;
const ignore = () => undefined;
const orNull = (v: unknown) => (v === undefined ? null : v);

/** Without a server id: the selected server. */
export const getInstallStatus = (serverId?: string | null) => send(r.getInstallStatus, serverId);
export const graphicsSettings = () => send(r.graphicsSettings);
export const saveGraphicsSettings = (change: unknown) => send(r.saveGraphicsSettings, change);
export const restoreGraphicsSettings = () => send(r.restoreGraphicsSettings);
export const pickInstallPath = (serverId?: string | null, ownFolder?: boolean) =>
  send(r.pickInstallPath, serverId, ownFolder);
export const installOverview = () => send(r.installOverview);
export const installChooseFolder = () => send(r.installChooseFolder);
export const installStart = () => send(r.installStart);
export const installResume = () => send(r.installResume);
export const installRepair = () => send(r.installRepair);
export const installPause = () => send(r.installPause);
export const listServers = () => send(r.listServers);
export const acknowledgeLocalServer = (serverId: string, remember: boolean) =>
  send(r.acknowledgeLocalServer, serverId, remember);
/** The whole list view comes back after a change. */
export const selectServer = (serverId: string) => send(r.selectServer, serverId);
export const realmLookup = (serverId: string) => send(r.realmLookup, serverId);
/** The list view, or null when the player declined the host. */
export const setRealmHostKey = (serverId: string) => send(r.setRealmHostKey, serverId);
export const checkRuntimeUpdate = (channel?: string) => send(r.checkRuntimeUpdate, channel);
/** Verification always concerns the launcher's own game. */
export const verifyGame = () => send(r.verifyGame, GRAVEWIND);
/** Without a server id the core asks about the effective selection. */
export const getPolicy = (serverId?: string | null) => send(r.getPolicy, serverId);
export const getServerStatus = (serverId?: string | null) => send(r.getServerStatus, serverId);
export const officialPlay = () => send(r.officialPlay);
export const launcherNotices = () => send(r.launcherNotices);
export const getLogPaths = () => send(r.getLogPaths);
export const openLogFolder = () => send(r.openLogFolder);
export const recentSessions = (accountId: string, limit?: number) => send(r.recentSessions, accountId, limit);
export const firstRunTake = () => send(r.firstRunTake);
/** Error reports are best effort: a failure is ignored. */
export const reportError = (screen: string, kind: string): Promise<void> =>
  send(r.reportError, screen, kind).then(ignore, ignore);
export const launcherUpdateHoldReason = () => send(r.launcherUpdateHoldReason).then(orNull);
export const launcherUpdateLastFailure = () => send(r.launcherUpdateLastFailure).then(orNull, () => null);
export const launcherExit = (): Promise<void> => send(r.launcherExit).then(ignore, ignore);
export const setUiLocale = (locale: string) => send(r.setUiLocale, locale);

export function isWindows(nav: Pick<Navigator, 'userAgent' | 'platform'> = navigator): boolean {
  return nav.userAgent.includes('Windows') || nav.platform.startsWith('Win');
}

/** Installs the staged launcher update; off Windows the launcher then has to be relaunched. */
export async function launcherInstallUpdate(): Promise<void> {
  await send(r.launcherInstallUpdate);
  if (!isWindows()) await send(r.launcherRelaunch);
}
