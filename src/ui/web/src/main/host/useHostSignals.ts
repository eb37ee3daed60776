import { useEffect, useState } from 'react';
import type { HostPrompt, HostWindow, QlmHost } from '../../shared/bridge/host';

export interface HostSignals {
  /** Prompts that wait for the player, oldest first. */
  prompts: readonly HostPrompt[];
  /** The host's other windows that are open now. */
  windows: readonly HostWindow[];
}

const isPrompt = (p: unknown): p is HostPrompt => {
  const v = p as HostPrompt | null;
  return (
    !!v &&
    typeof v.id === 'number' &&
    (v.kind === 'message' || v.kind === 'folder') &&
    typeof v.title === 'string' &&
    typeof v.body === 'string' &&
    Array.isArray(v.buttons) &&
    v.buttons.every((b) => typeof b?.id === 'string' && typeof b?.label === 'string')
  );
};

const isWindow = (w: unknown): w is HostWindow => {
  const v = w as HostWindow | null;
  return !!v && typeof v.label === 'string' && typeof v.title === 'string' && typeof v.width === 'number' && typeof v.height === 'number' && typeof v.shown === 'boolean';
};

/** Follows what the host hands to this page: its prompts and its other windows. */
export function useHostSignals(host: QlmHost | undefined): HostSignals {
  const [signals, setSignals] = useState<HostSignals>({ prompts: [], windows: [] });
  useEffect(() => {
    if (!host) return undefined;
    return host.subscribe((kind, payload) => {
      setSignals((s) => {
        switch (kind) {
          case 'reset':
            return { prompts: [], windows: [] };
          case 'prompt':
            if (!isPrompt(payload) || s.prompts.some((p) => p.id === payload.id)) return s;
            return { ...s, prompts: [...s.prompts, payload].sort((a, b) => a.id - b.id) };
          case 'prompt-closed': {
            const id = (payload as { id?: unknown } | null)?.id;
            return { ...s, prompts: s.prompts.filter((p) => p.id !== id) };
          }
          case 'window':
            if (!isWindow(payload)) return s;
            return { ...s, windows: [...s.windows.filter((w) => w.label !== payload.label), payload] };
          case 'window-closed': {
            const label = (payload as { label?: unknown } | null)?.label;
            return { ...s, windows: s.windows.filter((w) => w.label !== label) };
          }
          default:
            return s;
        }
      });
    });
  }, [host]);
  return signals;
}

/** Whether the host told this page that the launcher has ended; once told, it stays so. */
export function useHostEnded(host: QlmHost | undefined): boolean {
  const [ended, setEnded] = useState(false);
  useEffect(() => {
    if (!host) return undefined;
    return host.subscribe((kind) => {
      if (kind === 'ended') setEnded(true);
    });
  }, [host]);
  return ended;
}
