import { useEffect } from 'react';

// The host's windows whose card a screen shows in a place of its own (the wallet shows the card
// window's beside the payment it is for); the host's corner stack leaves those out, so one window
// never has two cards on the page.
const counts = new Map<string, number>();
let placed: ReadonlySet<string> = new Set();
const listeners = new Set<() => void>();

function change(label: string, by: number) {
  const next = (counts.get(label) ?? 0) + by;
  if (next > 0) counts.set(label, next);
  else counts.delete(label);
  placed = new Set(counts.keys());
  for (const listener of Array.from(listeners)) listener();
}

export const placedWindows = {
  get: (): ReadonlySet<string> => placed,
  subscribe(listener: () => void): () => void {
    listeners.add(listener);
    return () => listeners.delete(listener);
  },
};

/** While `on`, the window's card stands in the calling screen and not in the host's stack. */
export function usePlacedWindow(label: string, on: boolean): void {
  useEffect(() => {
    if (!on) return undefined;
    change(label, 1);
    return () => change(label, -1);
  }, [label, on]);
}
