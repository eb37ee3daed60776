import { GRAVEWIND } from '../catalog';
import { EVENTS, subscribe } from './events';
import { firstRunTake } from './standalone';

type Listener = () => void;

/** Page-wide flag: the launcher was started for a first run of the game. */
class Flag {
  private value = false;
  private readonly listeners = new Set<Listener>();
  get = (): boolean => this.value;
  set(v: boolean): void {
    if (v === this.value) return;
    this.value = v;
    for (const l of [...this.listeners]) l();
  }
  subscribe = (l: Listener): (() => void) => {
    this.listeners.add(l);
    return () => this.listeners.delete(l);
  };
}

export const firstRunFlag = new Flag();

/** Starts first-run detection; the returned function stops it and drops a later answer. */
export function startFirstRunDetection(): () => void {
  let stopped = false;
  const mark = (v: unknown) => {
    if (!stopped && v === GRAVEWIND) firstRunFlag.set(true);
  };
  firstRunTake().then(mark, () => undefined);
  const unsubscribe = subscribe(EVENTS.firstRun, mark);
  return () => {
    stopped = true;
    unsubscribe();
  };
}
