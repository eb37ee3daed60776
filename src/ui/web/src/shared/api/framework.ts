import { call } from './call';

/** The launcher's version as the framework reports it, or null when it cannot be read. */
export function appVersion(): Promise<string | null> {
  return call('plugin:app|version').then(
    (v) => (typeof v === 'string' ? v : null),
    () => null,
  );
}

/** Opens an address in the system browser or mail program; which addresses pass is the core's call. */
export function openUrl(url: string): Promise<void> {
  return call('plugin:opener|open_url', { url }).then(
    () => undefined,
    () => undefined,
  );
}

export interface LauncherUpdate {
  version: string;
  currentVersion: string;
  date?: string | null;
  body?: string | null;
}

export const UPDATER_TIMEOUT_MS = 15000;

/** Asks the updater for a newer launcher; null when there is none. */
export function updaterCheck(): Promise<LauncherUpdate | null> {
  return call('plugin:updater|check', { timeout: UPDATER_TIMEOUT_MS }).then((v) =>
    v === null || v === undefined ? null : (v as LauncherUpdate),
  );
}
