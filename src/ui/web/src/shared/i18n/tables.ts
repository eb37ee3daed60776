import type { Locale } from './languages';
import en from './locales/en';

export type Namespace = 'launcher' | 'errors';
export interface LocaleTables {
  launcher: Readonly<Record<string, string>>;
  errors: Readonly<Record<string, string>>;
}

type Loader = () => Promise<{ default: LocaleTables }>;

// English is every text's fallback and comes with the start bundle; each other language is a
// chunk of its own, loaded only once it is chosen.
const LOADERS: Readonly<Record<Exclude<Locale, 'en'>, Loader>> = {
  'pt-BR': () => import('./locales/pt-BR'),
  es: () => import('./locales/es'),
  fr: () => import('./locales/fr'),
  de: () => import('./locales/de'),
  it: () => import('./locales/it'),
  pl: () => import('./locales/pl'),
  ru: () => import('./locales/ru'),
};

const loaded = new Map<Locale, LocaleTables>([['en', en]]);
const loading = new Map<Locale, Promise<boolean>>();

/** The table of a language once it is loaded (English always is). */
export function tableOf(locale: Locale): LocaleTables | undefined {
  return loaded.get(locale);
}

/**
 * Loads a language's table; true once it is there. A table that fails to load is asked for again
 * next time, and its texts stay English meanwhile.
 */
export function loadTable(locale: Locale): Promise<boolean> {
  if (loaded.has(locale)) return Promise.resolve(true);
  let pending = loading.get(locale);
  if (!pending) {
    pending = LOADERS[locale as Exclude<Locale, 'en'>]()
      .then((m) => {
        loaded.set(locale, m.default);
        return true;
      })
      .catch(() => false)
      .finally(() => loading.delete(locale));
    loading.set(locale, pending);
  }
  return pending;
}

/** Every language's table (the tests that compare them, and screens shown in every language). */
export async function loadAllTables(): Promise<Readonly<Record<Locale, LocaleTables>>> {
  const locales = ['en', ...Object.keys(LOADERS)] as Locale[];
  await Promise.all(locales.map(loadTable));
  return Object.fromEntries(locales.map((l) => [l, loaded.get(l)!])) as Record<Locale, LocaleTables>;
}
