import { useEffect, useState, type ComponentType } from 'react';

/** A screen that is a chunk of its own: fetched when first asked for, then drawn at once. */
export interface Chunk<P extends object> {
  /** Loads the chunk once; a failed load is tried again on the next call. */
  load(): Promise<ComponentType<P>>;
  /** The component once its chunk has come, else null. */
  loaded(): ComponentType<P> | null;
}

export function chunk<P extends object>(importer: () => Promise<ComponentType<P>>): Chunk<P> {
  let done: ComponentType<P> | null = null;
  let loading: Promise<ComponentType<P>> | null = null;
  return {
    load() {
      loading ??= importer().then(
        (c) => (done = c),
        (error: unknown) => {
          loading = null;
          throw error;
        },
      );
      return loading;
    },
    loaded: () => done,
  };
}

/** Draws a chunk's component as soon as it is there; nothing meanwhile. */
export function ChunkSlot<P extends object>({ of, props }: { of: Chunk<P>; props: P }) {
  const [component, setComponent] = useState<{ of: Chunk<P>; c: ComponentType<P> } | null>(() => {
    const c = of.loaded();
    return c ? { of, c } : null;
  });
  const [failure, setFailure] = useState<unknown>(null);
  const ready = component?.of === of ? component.c : of.loaded();
  useEffect(() => {
    if (ready) return;
    let live = true;
    of.load().then(
      (c) => live && setComponent({ of, c }),
      (e: unknown) => live && setFailure(e ?? new Error('a screen did not load')),
    );
    return () => {
      live = false;
    };
  }, [of, ready]);
  // A chunk that cannot load is the window's fault to show, as any other failure of its screen.
  if (failure) throw failure;
  const Loaded = ready;
  return Loaded ? <Loaded {...props} /> : null;
}
