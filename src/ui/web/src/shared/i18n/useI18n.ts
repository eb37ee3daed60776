import { cloneElement, isValidElement, useCallback, useMemo, useSyncExternalStore, type ReactNode } from 'react';
import { languageState, subscribeLanguage, type LanguageState } from './languageState';
import { formatDate, formatNumber, translate } from './t';
import { translateIn, type Params } from './translate';

export type RichParams = Record<string, ReactNode>;

const OPEN = '\u0001';
const CLOSE = '\u0002';

/**
 * A translated text whose parameters may be view elements: each element goes in as a marker, the
 * text is cut at the markers and the pieces and the elements come back in order.
 */
export function richText(locale: LanguageState['locale'], key: string, params: RichParams): ReactNode[] {
  const plain: Params = {};
  const elements = new Map<string, ReactNode>();
  for (const [name, v] of Object.entries(params)) {
    if (v === null || v === undefined || typeof v === 'string' || typeof v === 'number') plain[name] = v;
    else if (typeof v === 'boolean') plain[name] = '';
    else {
      elements.set(name, v);
      plain[name] = OPEN + name + CLOSE;
    }
  }
  const text = translateIn(locale, 'launcher', key, plain);
  const out: ReactNode[] = [];
  const re = new RegExp(`${OPEN}([^${CLOSE}]*)${CLOSE}`, 'g');
  let last = 0;
  for (let m = re.exec(text); m; m = re.exec(text)) {
    if (m.index > last) out.push(text.slice(last, m.index));
    // The pieces are rendered as a list: each element gets a key of its place.
    const element = elements.get(m[1] ?? '') ?? '';
    out.push(isValidElement(element) ? cloneElement(element, { key: `${m[1]}-${out.length}` }) : element);
    last = m.index + m[0].length;
  }
  if (last < text.length) out.push(text.slice(last));
  return out.filter((p) => p !== '');
}

export function useI18n() {
  const state = useSyncExternalStore(subscribeLanguage, languageState, languageState);
  const { locale, preference } = state;
  const t = useCallback((key: string, params?: Params) => translateIn(locale, 'launcher', key, params), [locale]);
  const tn = useCallback(
    (key: string, count: number, params?: Params) => translateIn(locale, 'launcher', key, { ...params, count }),
    [locale],
  );
  const tRich = useCallback((key: string, params: RichParams) => richText(locale, key, params), [locale]);
  return useMemo(
    () => ({
      locale,
      preference,
      t,
      tn,
      tRich,
      formatDate: (v: Date | string | number, o?: Intl.DateTimeFormatOptions) => formatDate(v, o, locale),
      formatNumber: (v: number, o?: Intl.NumberFormatOptions) => formatNumber(v, locale, o),
    }),
    [locale, preference, t, tn, tRich],
  );
}

export { translate };
