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

/** The longest an offered address is taken to open its window, whatever the frame says. */
const MAX_OFFER_MS = 10 * 60_000;

/**
 * A window's one-time address the host offers, only in the form the host gives it (a loopback
 * port of the host, its root with one code); anything else is dropped.
 */
export const windowAddress = (p: unknown): string | null => {
  const address = (p as { address?: unknown } | null)?.address;
  if (typeof address !== 'string') return null;
  try {
    const parsed = new URL(address);
    const ok =
      parsed.protocol === 'http:' &&
      parsed.hostname === '127.0.0.1' &&
      parsed.port !== '' &&
      parsed.pathname === '/' &&
      /^\?qlm_open=[0-9a-f]{64}$/.test(parsed.search) &&
      parsed.username === '' &&
      parsed.password === '' &&
      parsed.hash === '';
    return ok ? parsed.href : null;
  } catch {
    return null;
  }
};

/** The window as this page keeps it: an offered address with the time it stops opening it. */
function windowOf(payload: HostWindow, now: number): HostWindow {
  const { label, title, width, height, shown } = payload;
  const address = shown ? null : windowAddress(payload);
  const life = (payload as { expiresInMs?: unknown }).expiresInMs;
  const ms = typeof life === 'number' && Number.isFinite(life) && life > 0 ? Math.min(life, MAX_OFFER_MS) : 0;
  return address && ms > 0 ? { label, title, width, height, shown, offered: { address, until: now + ms } } : { label, title, width, height, shown };
}

/** Follows what the host hands to this page: its prompts and its other windows. */
export function useHostSignals(
  host: QlmHost | undefined,
): HostSignals & { dismissLink: (url: string) => void; dropOffer: (label: string) => void } {
  const [signals, setSignals] = useState<HostSignals>({ prompts: [], windows: [], links: [] });
  const dismissLink = useCallback((url: string) => setSignals((s) => ({ ...s, links: s.links.filter((l) => l !== url) })), []);
  // An offered address once used or past its time: the card asks the host again.
  const dropOffer = useCallback(
    (label: string) =>
      setSignals((s) => ({
        ...s,
        windows: s.windows.map((w) => (w.label === label && w.offered ? { label: w.label, title: w.title, width: w.width, height: w.height, shown: w.shown } : w)),
      })),
    [],
  );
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
            return { ...s, windows: [...s.windows.filter((w) => w.label !== payload.label), windowOf(payload, Date.now())] };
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
  return { ...signals, dismissLink, dropOffer };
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
