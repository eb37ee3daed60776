import { ChunkSlot, chunk } from './chunkSlot';

// The signed-in shell is a chunk of its own: the start bundle carries only what the sign-in
// screens need, and the shell's chunk follows once they are drawn.
// Its first page comes with it.
const tree = chunk<object>(() => import('./SignedInTree').then((m) => m.loadFirstPage().then(() => m.SignedInTree)));

/** Loads the shell's chunk once; a failed load is tried again on the next call. */
export const loadSignedInTree = () => tree.load();

/** Fetches the shell's chunk when the page is idle, so signing in waits for nothing; the cleanup cancels it. */
export function preloadSignedInTree(): () => void {
  const load = () => void loadSignedInTree().catch(() => undefined);
  if (typeof window.requestIdleCallback === 'function') {
    const id = window.requestIdleCallback(load, { timeout: 2000 });
    return () => window.cancelIdleCallback(id);
  }
  const id = window.setTimeout(load, 200);
  return () => window.clearTimeout(id);
}

/** The signed-in shell, drawn at once when its chunk is there, else as soon as it has come. */
export function SignedInTreeSlot() {
  return <ChunkSlot of={tree} props={{}} />;
}
