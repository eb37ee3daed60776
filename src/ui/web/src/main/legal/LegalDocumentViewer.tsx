import { Fragment, useState, type ReactNode } from 'react';
import { openUrl } from '../../shared/api';
import { Button, Dialog } from '../../shared/controls';
import { BrandNames } from '../../shared/i18n/brand';
import { LANGUAGE_NAMES } from '../../shared/i18n/languages';
import { useI18n } from '../../shared/i18n/useI18n';
import { MINIMUM_AGE } from '../auth/inputRules';
import { fillPlaceholders, parseLegal, type Inline } from './legalMarkup';
import {
  BUILT_IN_LEGAL_VERSION,
  LEGAL_LANGUAGES,
  LEGAL_TEXTS,
  PRIVACY_ADDRESS,
  SUPPORT_SENTENCE,
  type LegalDocumentId,
  type LegalLanguage,
} from './legalTexts';

function Pieces({ pieces }: { pieces: Inline[] }) {
  return (
    <>
      {pieces.map((p, i) =>
        p.kind === 'bold' ? (
          <strong key={i}>{p.text}</strong>
        ) : p.kind === 'code' ? (
          <code key={i}>{p.text}</code>
        ) : p.kind === 'link' ? (
          // Addresses open in the system browser or mail program, never in the launcher's window.
          <button key={i} type="button" className="link-button" onClick={() => void openUrl(p.href)}>
            {p.text}
          </button>
        ) : (
          <Fragment key={i}>{p.text}</Fragment>
        ),
      )}
    </>
  );
}

function Document({ source }: { source: string }) {
  const blocks = parseLegal(source);
  return (
    <div className="legal-document">
      {blocks.map((b, i): ReactNode => {
        if (b.kind === 'heading') {
          const Tag = (`h${b.level + 2}` as 'h3' | 'h4' | 'h5');
          return (
            <Tag key={i} className={`legal-h${b.level}`}>
              <Pieces pieces={b.inline} />
            </Tag>
          );
        }
        if (b.kind === 'paragraph') {
          return (
            <p key={i}>
              <Pieces pieces={b.inline} />
            </p>
          );
        }
        const items = b.items.map((item, j) => (
          <li key={j}>
            <Pieces pieces={item} />
          </li>
        ));
        return b.ordered ? (
          <ol key={i} start={b.start}>
            {items}
          </ol>
        ) : (
          <ul key={i}>{items}</ul>
        );
      })}
    </div>
  );
}

/** A built-in legal document in the player's language where it is written in it, else in English. */
export function LegalDocumentViewer({ document, onClose }: { document: LegalDocumentId; onClose: () => void }) {
  const { t, locale } = useI18n();
  const translated = (LEGAL_LANGUAGES as readonly string[]).includes(locale) && locale !== 'en' ? (locale as LegalLanguage) : null;
  const [showOriginal, setShowOriginal] = useState(false);
  const shown: LegalLanguage = translated && !showOriginal ? translated : 'en';
  const source = fillPlaceholders(LEGAL_TEXTS[document][shown], {
    TERMS_VERSION: BUILT_IN_LEGAL_VERSION,
    PRIVACY_VERSION: BUILT_IN_LEGAL_VERSION,
    MINIMUM_AGE: String(MINIMUM_AGE),
    PRIVACY_EMAIL: PRIVACY_ADDRESS,
    SUPPORT_EMAIL: SUPPORT_SENTENCE[shown],
    GAME_NAME: shown === 'pt-BR' ? BrandNames.gameNamePtBr : BrandNames.gameName,
    NETWORK_NAME: BrandNames.networkName,
    REALM_LABEL: BrandNames.realmLabel,
  });
  return (
    <Dialog
      title={t(document === 'terms' ? 'about.legal.terms' : 'about.legal.privacy')}
      onClose={onClose}
      footer={
        <Button variant="secondary" onClick={onClose}>
          {t('common.close')}
        </Button>
      }
    >
      {!translated && locale !== 'en' && <p className="muted legal-lead">{t('about.legal.englishOnly')}</p>}
      {translated && (
        <p className="muted legal-lead">
          {showOriginal && <>{t('about.legal.originalNote')} </>}
          <button type="button" className="link-button" onClick={() => setShowOriginal((v) => !v)}>
            {showOriginal ? t('about.legal.showTranslation', { language: LANGUAGE_NAMES[translated] }) : t('about.legal.showOriginal')}
          </button>
        </p>
      )}
      <Document source={source} />
    </Dialog>
  );
}
