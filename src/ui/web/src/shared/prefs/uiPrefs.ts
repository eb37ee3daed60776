import { isHosted } from '../bridge/bridge';
import { windowApi } from '../api/gamesApi';
import { readJson, writeItem } from '../storage';

export const UI_PREFS_KEY = 'quillmor.ui.v1';
export const ZOOM_WAIT_MS = 400;
export const SCALES = [0.85, 0.92, 1] as const;

export type SidebarLayout = 'auto' | 'expanded' | 'compact';
export type Motion = 'full' | 'reduced';
export type Scale = (typeof SCALES)[number];

export interface UiPrefsValue {
  sidebar: SidebarLayout;
  motion: Motion;
  scale: Scale;
}

export const UI_DEFAULTS: UiPrefsValue = { sidebar: 'auto', motion: 'full', scale: 0.85 };

/** Each member on its own: anything out of range takes its default. */
export function normaliseUiPrefs(raw: unknown): UiPrefsValue {
  const o = typeof raw === 'object' && raw !== null && !Array.isArray(raw) ? (raw as Record<string, unknown>) : {};
  return {
    sidebar: o.sidebar === 'expanded' || o.sidebar === 'compact' ? o.sidebar : 'auto',
    motion: o.motion === 'reduced' ? 'reduced' : 'full',
    scale: (SCALES as readonly unknown[]).includes(o.scale) ? (o.scale as Scale) : 0.85,
  };
}

/** Hands the zoom to the core and waits for its answer or 400 ms, whichever comes first. */
export function zoomHandOver(scale: number, waitMs = ZOOM_WAIT_MS): Promise<void> {
  if (!isHosted()) return Promise.resolve();
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, waitMs);
    windowApi.setZoom(scale).then(
      () => {
        clearTimeout(timer);
        resolve();
      },
      () => {
        clearTimeout(timer);
        resolve();
      },
    );
  });
}

function applyMotion(motion: Motion): void {
  if (typeof document !== 'undefined') document.documentElement.dataset.motion = motion;
}

type Listener = () => void;

export class UiPrefsStore {
  private value: UiPrefsValue;
  private readonly listeners = new Set<Listener>();

  constructor() {
    this.value = normaliseUiPrefs(readJson(UI_PREFS_KEY));
    applyMotion(this.value.motion);
  }

  get = (): UiPrefsValue => this.value;

  subscribe = (l: Listener): (() => void) => {
    this.listeners.add(l);
    return () => this.listeners.delete(l);
  };

  update(partial: Partial<UiPrefsValue>): void {
    const scaleChanged = partial.scale !== undefined && partial.scale !== this.value.scale;
    this.value = { ...this.value, ...partial };
    applyMotion(this.value.motion);
    if (scaleChanged) void zoomHandOver(this.value.scale);
    writeItem(UI_PREFS_KEY, JSON.stringify(this.value));
    for (const l of [...this.listeners]) l();
  }
}

/** Read once when the interface script loads, before anything is drawn. */
export const uiPrefs = new UiPrefsStore();
