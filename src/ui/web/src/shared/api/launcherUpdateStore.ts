import type { LauncherUpdate } from './framework';

type Listener = () => void;

/** The launcher update the last check found, or null. */
class LauncherUpdateStore {
  private value: LauncherUpdate | null = null;
  private readonly listeners = new Set<Listener>();
  get = (): LauncherUpdate | null => this.value;
  set(update: LauncherUpdate | null): void {
    this.value = update;
    for (const l of [...this.listeners]) l();
  }
  subscribe = (l: Listener): (() => void) => {
    this.listeners.add(l);
    return () => this.listeners.delete(l);
  };
}

export const launcherUpdateStore = new LauncherUpdateStore();
