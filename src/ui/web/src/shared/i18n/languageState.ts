import { isHosted } from '../bridge/bridge';
import { setUiLocale } from '../api/standalone';
import { systemLanguages as askSystemLanguages } from '../api/systemLanguages';
import { readItem, removeItem, writeItem } from '../storage';
import { BrandNames } from './brand';
import { firstMatch, isLocale, matchLanguage, type Locale } from './languages';
import { loadTable, tableOf } from './tables';

export const LANGUAGE_KEY = 'quillmor.language.v2';
export const LANGUAGE_KEY_V1 = 'quillmor.language.v1';

export interface LanguageState {
  account: Locale | null;
  preference: Locale | 'auto';
  locale: Locale;
}

type Listener = (locale: Locale) => void;

let systemTags: string[] = [];
let state: LanguageState = { account: null, preference: 'auto', locale: 'en' };
const screens = new Set<() => void>();
const localeListeners = new Set<Listener>();
let syncCallback: ((choice: Locale | null) => void) | null = null;

function browserLanguages(): string[] {
  if (typeof navigator === 'undefined') return [];
  const list = Array.isArray(navigator.languages) ? [...navigator.languages] : [];
  if (navigator.language) list.push(navigator.language);
  return list;
}

/** The language the automatic choice gives now, from the system and browser languages alone. */
export function automaticLocale(): Locale {
  return firstMatch([...systemTags, ...browserLanguages()]) ?? 'en';
}

function build(account: Locale | null): LanguageState {
  const explicit = account ? matchLanguage(account) : null;
  return { account, preference: account ?? 'auto', locale: explicit ?? automaticLocale() };
}

/** The stored explicit choice, migrating the earlier key once. */
export function readStoredChoice(): Locale | null {
  const v2 = readItem(LANGUAGE_KEY);
  if (isLocale(v2)) return v2;
  const v1 = readItem(LANGUAGE_KEY_V1);
  if (v1 === null) return null;
  removeItem(LANGUAGE_KEY_V1);
  if (isLocale(v1) && v1 !== 'en') {
    writeItem(LANGUAGE_KEY, v1);
    return v1;
  }
  return null;
}

function apply(next: LanguageState): void {
  const changed = next.locale !== state.locale;
  state = next;
  if (typeof document !== 'undefined') document.documentElement.lang = next.locale;
  if (changed) for (const l of [...localeListeners]) l(next.locale);
  for (const s of [...screens]) s();
  if (!tableOf(next.locale)) void redrawOnceLoaded(next.locale);
}

// The screens show English until the language's table has come; then they are drawn again.
async function redrawOnceLoaded(locale: Locale): Promise<void> {
  if (!(await loadTable(locale)) || state.locale !== locale) return;
  state = { ...state };
  for (const s of [...screens]) s();
}

export function languageState(): LanguageState {
  return state;
}

export function currentLocale(): Locale {
  return state.locale;
}

export function subscribeLanguage(screen: () => void): () => void {
  screens.add(screen);
  return () => screens.delete(screen);
}

export function onLocaleChange(listener: Listener): () => void {
  localeListeners.add(listener);
  return () => localeListeners.delete(listener);
}

export function chooseLanguage(value: string): void {
  const choice = isLocale(value) ? value : null;
  const previous = state.account;
  if (choice) writeItem(LANGUAGE_KEY, choice);
  else removeItem(LANGUAGE_KEY);
  apply(build(choice));
  if (choice !== previous && syncCallback) syncCallback(choice);
}

export function applyAccountLanguage(accountLocale: unknown): void {
  const choice = isLocale(accountLocale) && accountLocale !== 'en' ? accountLocale : readStoredChoice();
  apply(build(choice));
}

/** Installs the one callback that hands an explicit choice to the signed-in account. */
export function registerLanguageSync(callback: (choice: Locale | null) => void): () => void {
  syncCallback = callback;
  return () => {
    if (syncCallback === callback) syncCallback = null;
  };
}

function tellCore(locale: Locale): void {
  document.title = BrandNames.networkName;
  if (isHosted()) setUiLocale(locale).catch(() => undefined);
}

let started = false;

/**
 * Start-up: the stored choice first, then the system languages (time-boxed), then the chosen
 * language's table, then the core is told.
 */
export async function startLanguages(): Promise<void> {
  apply(build(readStoredChoice()));
  if (isHosted()) {
    systemTags = await askSystemLanguages();
    apply(build(state.account));
  }
  await loadTable(state.locale);
  if (started) return;
  started = true;
  tellCore(state.locale);
  onLocaleChange(tellCore);
}

/** Puts the module back to its load-time state (tests only). */
export function resetLanguagesForTest(): void {
  systemTags = [];
  state = { account: null, preference: 'auto', locale: 'en' };
  screens.clear();
  localeListeners.clear();
  syncCallback = null;
  started = false;
}
