import { useCallback, useEffect, useRef, useState } from 'react';
import { accountApi } from '../../shared/api';
import { asShownError, type ShownError } from './authAction';
import { readConsent, type ConsentInput } from './authTypes';

export type LegalDocument = 'terms' | 'privacy';

/** The published legal versions, loaded when the screen opens and again on reload. */
export function useLegalVersions() {
  const [versions, setVersions] = useState<ConsentInput | null>(null);
  const [error, setError] = useState<ShownError>(null);
  const generation = useRef(0);
  const reload = useCallback(() => {
    const gen = ++generation.current;
    setError(null);
    accountApi.legalDocuments().then(
      (reply) => {
        if (gen !== generation.current) return;
        const read = readConsent(reply);
        setVersions(read);
        if (!read) setError({ code: 'CLIENT_BAD_RESPONSE' });
      },
      (e: unknown) => {
        if (gen !== generation.current) return;
        setVersions(null);
        setError(asShownError(e));
      },
    );
  }, []);
  useEffect(() => {
    reload();
    return () => {
      generation.current++;
    };
  }, [reload]);
  const open = useCallback((document: LegalDocument) => {
    void accountApi.openLegalDocument(document).catch(() => undefined);
  }, []);
  return { versions, error, reload, open };
}
