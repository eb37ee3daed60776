export const SETTINGS_SECTIONS = ['general', 'account', 'privacy', 'notifications', 'download', 'about'] as const;
export type SettingsSection = (typeof SETTINGS_SECTIONS)[number];
