import { cmd, send } from './declare';

export const gamesRows = {
  states: cmd('game_states'),
  adapters: cmd('game_adapters_status'),
  play: cmd('game_play', 'gameId'),
  update: cmd('game_update_action', 'gameId'),
  updatePrefs: cmd('game_update_prefs', 'autoUpdate', 'speedLimitMbps', 'dlss'),
} as const;

const r = gamesRows;
export const gamesApi = {
  states: () => send(r.states),
  adapters: () => send(r.adapters),
  play: (gameId: string) => send(r.play, gameId),
  update: (gameId: string) => send(r.update, gameId),
  updatePrefs: (autoUpdate: boolean, speedLimitMbps: number, dlss: boolean) =>
    send(r.updatePrefs, autoUpdate, speedLimitMbps, dlss),
};

export const windowRows = {
  minimize: cmd('window_minimize'),
  toggleMaximize: cmd('window_toggle_maximize'),
  isMaximized: cmd('window_is_maximized'),
  startDragging: cmd('window_start_dragging'),
  setZoom: cmd('window_set_zoom', 'scale'),
} as const;

export const windowApi = {
  minimize: () => send(windowRows.minimize),
  toggleMaximize: () => send(windowRows.toggleMaximize),
  isMaximized: () => send(windowRows.isMaximized),
  startDragging: () => send(windowRows.startDragging),
  setZoom: (scale: number) => send(windowRows.setZoom, scale),
};

export const maintenanceRows = { read: cmd('game_module_maintenance', 'gameId') } as const;
export const maintenanceApi = { read: (gameId: string) => send(maintenanceRows.read, gameId) };

export const moduleRows = {
  read: cmd('game_module_read', 'gameId', 'module'),
  openLink: cmd('game_module_open_link', 'gameId', 'url'),
} as const;
export const moduleApi = {
  read: (gameId: string, module: string) => send(moduleRows.read, gameId, module),
  openLink: (gameId: string, url: string) => send(moduleRows.openLink, gameId, url),
};
