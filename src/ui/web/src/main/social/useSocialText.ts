import { useCallback } from 'react';
import type { CallFailure } from '../../shared/api';
import { useI18n } from '../../shared/i18n/useI18n';
import { hasKey } from '../../shared/i18n/translate';
import { socialErrorText } from './socialText';

/** The translation helpers the social screens share: a key test and the text of a failure. */
export function useSocialText() {
  const { t, tn, locale } = useI18n();
  const has = useCallback((key: string) => hasKey(key, 'launcher', locale), [locale]);
  const errorText = useCallback((f: CallFailure) => socialErrorText(f, t, has), [t, has]);
  return { t, tn, locale, has, errorText };
}
