import { createContext, useContext } from 'react';
import { getInstallStatus } from '../../shared/api';
import { readInstallStatus } from './useServerInstallStatus';

/**
 * The way from Play on a game that is not installed to the install panel: a Play press asks for
 * the panel, the shell opens the library, which shows it, and the panel takes the focus once.
 */
class InstallLead {
  private pending = false;
  private readonly listeners = new Set<() => void>();

  get requested(): boolean {
    return this.pending;
  }

  request(): void {
    this.pending = true;
    for (const l of [...this.listeners]) l();
  }

  /** Answers whether a request was waiting, and forgets it. */
  take(): boolean {
    const was = this.pending;
    this.pending = false;
    return was;
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };
}

export const installLead = new InstallLead();

/** Opens the install panel; null outside the shell. */
export const InstallOpenerContext = createContext<(() => void) | null>(null);
export const useInstallOpener = () => useContext(InstallOpenerContext);

/**
 * Whether Play should lead to the install panel: the selected server's game is not located and the
 * launcher installs it there (never for a local server, whose folder the player names).
 */
export async function playLeadsToInstall(): Promise<boolean> {
  try {
    const status = readInstallStatus(await getInstallStatus());
    return status !== null && !status.located && status.serverKind !== 'local';
  } catch {
    return false;
  }
}
