import { useCallback, useEffect, useState } from 'react';
import type { HostPrompt, HostWindow, QlmHost } from '../../shared/bridge/host';

export interface HostSignals {
  /** Prompts that wait for the player, oldest first. */
  prompts: readonly HostPrompt[];
  /** The host's other windows that are open now. */
  windows: readonly HostWindow[];
  /** Web addresses the system could not open, for the player to open from here. */
  links: readonly string[];
}

/** Only a web address is offered as a link; anything else is dropped. */
export const webAddress = (p: unknown): string | null => {
  const url = (p as { url?: unknown } | null)?.url;
  if (typeof url !== 'string') return null;
  try {
    const parsed = new URL(url);
    return parsed.protocol === 'https:' || parsed.protocol === 'http:' ? parsed.href : null;
  } catch {
    return null;
  }
};

const isPrompt = (p: unknown): p is HostPrompt => {
  const v = p as HostPrompt | null;
  return (
    !!v &&
    typeof v.id === 'number' &&
    (v.kind === 'message' || v.kind === 'folder') &&
    typeof v.title === 'string' &&
    typeof v.body === 'string' &&
    Array.isArray(v.buttons) &&
    v.buttons.every((b) => typeof b?.id === 'string' && typeof b?.label === 'string') &&
    (v.folder === undefined || typeof v.folder === 'string')
  );
};

const isWindow = (w: unknown): w is HostWindow => {
  const v = w as HostWindow | null;
  return !!v && typeof v.label === 'string' && typeof v.title === 'string' && typeof v.width === 'number' && typeof v.height === 'number' && typeof v.shown === 'boolean';
};

/** Follows what the host hands to this page: its prompts and its other windows. */
export function useHostSignals(host: QlmHost | undefined): HostSignals & { dismissLink: (url: string) => void } {
  const [signals, setSignals] = useState<HostSignals>({ prompts: [], windows: [], links: [] });
  const dismissLink = useCallback((url: string) => setSignals((s) => ({ ...s, links: s.links.filter((l) => l !== url) })), []);
  useEffect(() => {
    if (!host) return undefined;
    return host.subscribe((kind, payload) => {
      setSignals((s) => {
        switch (kind) {
          case 'reset':
            return { prompts: [], windows: [], links: s.links };
          case 'link': {
            const url = webAddress(payload);
            if (!url || s.links.includes(url)) return s;
            return { ...s, links: [...s.links, url] };
          }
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
  return { ...signals, dismissLink };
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
