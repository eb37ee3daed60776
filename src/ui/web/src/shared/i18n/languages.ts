export const LANGUAGES = ['en', 'pt-BR', 'es', 'fr', 'de', 'it', 'pl', 'ru'] as const;
export type Locale = (typeof LANGUAGES)[number];

/** How each language names itself in the language menu. */
export const LANGUAGE_NAMES: Record<Locale, string> = {
  en: 'English',
  'pt-BR': 'Português (Brasil)',
  es: 'Español',
  fr: 'Français',
  de: 'Deutsch',
  it: 'Italiano',
  pl: 'Polski',
  ru: 'Русский',
};

export function isLocale(v: unknown): v is Locale {
  return typeof v === 'string' && (LANGUAGES as readonly string[]).includes(v);
}

const primary = (tag: string) => tag.split('-')[0] ?? '';

/** Matches a language tag against the eight: exactly (ignoring case), else by primary language. */
export function matchLanguage(tag: string): Locale | null {
  const t = tag.trim().replace(/_/g, '-').toLowerCase();
  if (!t) return null;
  const exact = LANGUAGES.find((l) => l.toLowerCase() === t);
  if (exact) return exact;
  const p = primary(t);
  return LANGUAGES.find((l) => primary(l.toLowerCase()) === p) ?? null;
}

export function firstMatch(tags: readonly string[]): Locale | null {
  for (const tag of tags) {
    const m = matchLanguage(tag);
    if (m) return m;
  }
  return null;
}
