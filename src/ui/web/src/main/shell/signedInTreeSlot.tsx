import { useEffect, useState, type ComponentType } from 'react';

// The signed-in shell and its pages are a chunk of their own: the start bundle carries only what
// the sign-in screens need, and the shell's chunk follows once they are drawn.
let loaded: ComponentType | null = null;
let loading: Promise<ComponentType> | null = null;

/** Loads the shell's chunk once; a failed load is tried again on the next call. */
export function loadSignedInTree(): Promise<ComponentType> {
  loading ??= import('./SignedInTree').then(
    (m) => (loaded = m.SignedInTree),
    (error: unknown) => {
      loading = null;
      throw error;
    },
  );
  return loading;
}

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
  const [tree, setTree] = useState<ComponentType | null>(() => loaded);
  const [failure, setFailure] = useState<unknown>(null);
  useEffect(() => {
    if (tree) return;
    let live = true;
    loadSignedInTree().then(
      (t) => live && setTree(() => t),
      (e: unknown) => live && setFailure(e ?? new Error('the shell did not load')),
    );
    return () => {
      live = false;
    };
  }, [tree]);
  // A chunk that cannot load is the window's fault to show, as any other failure of the shell.
  if (failure) throw failure;
  const Tree = tree;
  return Tree ? <Tree /> : null;
}
