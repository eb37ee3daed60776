import { useCallback, useEffect, useRef, useState } from 'react';
import { payFailure, type CallFailure } from '../../shared/api/callFailure';
import { useI18n } from '../../shared/i18n/useI18n';
import { payErrorText } from './pay/payErrorText';
import { formatMoney, formatWhole } from './pay/payFormat';

/** A read of a section: loading, failed with its failure, or ready with its value. */
export type Load<T> = { phase: 'loading' } | { phase: 'failed'; failure: CallFailure } | { phase: 'ready'; value: T };

export { useLiveRef } from '../../shared/hooks/useLiveRef';

/** The store's formats and failure texts in the current language. */
export function useWalletText() {
  const i18n = useI18n();
  const { t, locale } = i18n;
  const whole = useCallback((n: number) => formatWhole(n, locale), [locale]);
  const money = useCallback((cents: number) => formatMoney(cents, locale), [locale]);
  const credits = useCallback((n: number) => i18n.tn('wallet.credits', n), [i18n]);
  const failureText = useCallback((e: unknown) => payErrorText(t, payFailure(e), whole), [t, whole]);
  return { ...i18n, whole, money, credits, failureText };
}

/** The normalised failure of a rejected store call. */
export const failureOf = (e: unknown): CallFailure => payFailure(e);

export type CopyState = 'idle' | 'copied' | 'failed';

/** Copies a text to the clipboard; "copied" shows for 2.5 s, a failure until the next try. */
export function useCopy() {
  const [state, setState] = useState<CopyState>('idle');
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  const copy = useCallback(async (text: string) => {
    clearTimeout(timer.current);
    try {
      if (!navigator.clipboard) throw new Error('no clipboard');
      await navigator.clipboard.writeText(text);
      setState('copied');
      timer.current = setTimeout(() => setState('idle'), 2_500);
    } catch {
      setState('failed');
    }
  }, []);
  return { state, copy };
}
