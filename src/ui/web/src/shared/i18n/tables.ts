import type { Locale } from './languages';
import en from './locales/en';
import ptBR from './locales/pt-BR';
import es from './locales/es';
import fr from './locales/fr';
import de from './locales/de';
import it from './locales/it';
import pl from './locales/pl';
import ru from './locales/ru';

export type Namespace = 'launcher' | 'errors';
export interface LocaleTables {
  launcher: Readonly<Record<string, string>>;
  errors: Readonly<Record<string, string>>;
}

export const TABLES: Readonly<Record<Locale, LocaleTables>> = {
  en,
  'pt-BR': ptBR,
  es,
  fr,
  de,
  it,
  pl,
  ru,
};
