// The community chat addresses the support links open. They are the same addresses the core's
// opener scope allows (src/platform/settings/launcher_settings.cpp); a change there needs one here.
const CHAT_WEB = 'https://discord.com';
const CHAT_SERVER = '1180000000000000000';
const CHANNEL_PT_BR = '1180000000000000001';
const CHANNEL_OTHERS = '1180000000000000002';

export const supportChannel = (locale: string): string =>
  `${CHAT_WEB}/channels/${CHAT_SERVER}/${locale === 'pt-BR' ? CHANNEL_PT_BR : CHANNEL_OTHERS}`;
export const SUPPORT_INVITE = 'https://discord.gg/quillmor';
