import { useState } from 'react';
import { useI18n } from '../../shared/i18n/useI18n';
import { BUILT_IN_LEGAL_VERSION, type LegalDocumentId } from './legalTexts';
import { LegalDocumentViewer } from './LegalDocumentViewer';

/** One row per built-in legal document, with its version; a row opens the document. */
export function LegalDocumentLinks() {
  const { t } = useI18n();
  const [open, setOpen] = useState<LegalDocumentId | null>(null);
  return (
    <>
      {(['terms', 'privacy'] as const).map((doc) => (
        <button key={doc} type="button" className="link-row legal-row" onClick={() => setOpen(doc)}>
          <span className="section-title">{t(doc === 'terms' ? 'about.legal.terms' : 'about.legal.privacy')}</span>
          <span className="section-desc">{t('about.legal.version', { version: BUILT_IN_LEGAL_VERSION })}</span>
        </button>
      ))}
      {open && <LegalDocumentViewer document={open} onClose={() => setOpen(null)} />}
    </>
  );
}
