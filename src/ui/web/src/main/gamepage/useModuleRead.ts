import { useCallback, useEffect, useRef, useState } from 'react';
import { useLiveRef } from '../../shared/hooks/useLiveRef';
import { moduleApi } from '../../shared/api';
import { readModuleAnswer, type ModuleAnswer, type ModuleOperation } from './moduleContent';
import { startPolling } from '../../shared/polling';

export type ModuleReadState =
  | { phase: 'loading' }
  | { phase: 'ready'; answer: ModuleAnswer }
  | { phase: 'error'; code: string | null };

/**
 * One module read: at once when enabled, again at every polling interval while shown, and on
 * `reload`, and when `key` changes. Only the latest read's reply counts; a screen that once had an answer keeps it when a
 * later read fails.
 */
export function useModuleRead(
  gameId: string,
  module: ModuleOperation,
  { pollMs, enabled = true, key }: { pollMs?: number; enabled?: boolean; key?: unknown } = {},
) {
  const [state, setState] = useState<ModuleReadState>({ phase: 'loading' });
  const seq = useRef(0);
  const live = useLiveRef();

  const read = useCallback(() => {
    const mine = ++seq.current;
    moduleApi.read(gameId, module).then(
      (reply) => {
        if (!live.current || mine !== seq.current) return;
        const answer = readModuleAnswer(reply);
        if (answer) setState({ phase: 'ready', answer });
        else setState((s) => (s.phase === 'ready' ? s : { phase: 'error', code: null }));
      },
      (error: unknown) => {
        if (!live.current || mine !== seq.current) return;
        setState((s) => (s.phase === 'ready' ? s : { phase: 'error', code: typeof error === 'string' ? error : null }));
      },
    );
  }, [gameId, module]);

  useEffect(() => {
    if (!enabled) return;
    setState({ phase: 'loading' });
    if (!pollMs) {
      read();
      return () => {
        seq.current++;
      };
    }
    const stopPolling = startPolling(read, pollMs);
    return () => {
      seq.current++;
      stopPolling();
    };
  }, [enabled, pollMs, read]);

  // A change of `key` (the update jobs counter, say) reads again without going back to loading.
  const lastKey = useRef(key);
  useEffect(() => {
    if (Object.is(lastKey.current, key)) return;
    lastKey.current = key;
    if (enabled) read();
  }, [enabled, key, read]);

  const reload = useCallback(() => {
    setState((s) => (s.phase === 'ready' ? s : { phase: 'loading' }));
    read();
  }, [read]);

  return { state, reload };
}
