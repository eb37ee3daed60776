import { useState } from 'react';
import { verifyGame } from '../../shared/api';
import { Button } from '../../shared/controls';
import { core_error_message, parse_core_error } from '../../shared/errors/messages';
import { useI18n } from '../../shared/i18n/useI18n';

const OUTCOME_KEYS: Record<string, string> = {
  repairing: 'library.verify.repairing',
  queued: 'library.verify.queued',
  paused: 'library.verify.paused',
};

/** The message a verification answer leaves: good only when every file matched. */
export function verifyMessage(outcome: unknown): { tone: 'good' | 'bad'; key: string } {
  if (outcome === 'verified') return { tone: 'good', key: 'library.verified' };
  return { tone: 'bad', key: (typeof outcome === 'string' && OUTCOME_KEYS[outcome]) || 'library.verify.nothingApplied' };
}

/**
 * The runtime section of the game's settings dialog: checks the applied overlay files against the
 * signed release and repairs them when they differ. `onBusy` lets the dialog hold its other
 * actions while it runs; `onChanged` re-reads the install status afterwards.
 */
export function RuntimeSection({
  repairRequired,
  onBusy,
  onChanged,
}: {
  repairRequired: boolean;
  onBusy?: (busy: boolean) => void;
  onChanged: () => void;
}) {
  const { t } = useI18n();
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState<{ tone: 'good' | 'bad'; text: string } | null>(null);

  const verify = async () => {
    setBusy(true);
    onBusy?.(true);
    setMessage(null);
    try {
      const shown = verifyMessage(await verifyGame());
      setMessage({ tone: shown.tone, text: t(shown.key) });
    } catch (e) {
      setMessage({ tone: 'bad', text: parse_core_error(e) ? core_error_message(e) : t('library.verify.failed') });
    } finally {
      setBusy(false);
      onBusy?.(false);
      onChanged();
    }
  };

  return (
    <section className="kframe settings-panel runtime-section" aria-label={t('library.runtime.title')}>
      <h3 className="section-title">{t('library.runtime.title')}</h3>
      <p className="section-desc">{t('library.runtime.desc')}</p>
      <div className="settings-actions">
        <Button variant="secondary" loading={busy} loadingLabel={t('library.verifying')} onClick={() => void verify()}>
          {t(repairRequired ? 'library.repairRuntime' : 'library.verifyRuntime')}
        </Button>
      </div>
      {message && (
        <p className={`feedback ${message.tone === 'good' ? 'ok' : 'bad'}`} role={message.tone === 'good' ? 'status' : 'alert'}>
          {message.text}
        </p>
      )}
    </section>
  );
}
