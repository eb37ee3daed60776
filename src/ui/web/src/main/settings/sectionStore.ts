export const SETTINGS_SECTIONS = ['general', 'account', 'privacy', 'notifications', 'download', 'about'] as const;
export type SettingsSection = (typeof SETTINGS_SECTIONS)[number];

type Listener = () => void;
let current: SettingsSection = 'general';
const listeners = new Set<Listener>();

/** The section shown when the settings page opens: the one last chosen, at first General. */
export const settingsSection = {
  get: (): SettingsSection => current,
  set(next: SettingsSection): void {
    if (next === current) return;
    current = next;
    for (const l of [...listeners]) l();
  },
  subscribe(l: Listener): () => void {
    listeners.add(l);
    return () => listeners.delete(l);
  },
};
