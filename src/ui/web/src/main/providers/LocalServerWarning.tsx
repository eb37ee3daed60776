import { useState } from 'react';
import { Button, Dialog, ErrorBanner } from '../../shared/controls';
import { error_text } from '../../shared/errors/messages';
import { useI18n } from '../../shared/i18n/useI18n';
import type { ServerEntry } from './ServersProvider';

/** The warning shown before a local server is used; agreeing may fail, and the dialog then stays. */
export function LocalServerWarning({
  server,
  onAgree,
  onClose,
}: {
  server: ServerEntry;
  onAgree: (remember: boolean) => Promise<void>;
  onClose: () => void;
}) {
  const { t } = useI18n();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const agree = () => {
    setBusy(true);
    setError(null);
    onAgree(false).then(
      () => setBusy(false),
      (e: unknown) => {
        setBusy(false);
        setError(error_text(e));
      },
    );
  };
  return (
    <Dialog
      title={t('servers.local.title')}
      tone="danger"
      onClose={onClose}
      footer={
        <>
          <Button variant="secondary" onClick={onClose}>
            {t('common.cancel')}
          </Button>
          <Button variant="danger" loading={busy} onClick={agree}>
            {t('servers.local.agree')}
          </Button>
        </>
      }
    >
      <p className="section-desc">{t('coreError.servers.localWarningOnly')}</p>
      {server.name ? <p className="mono">{server.name}</p> : null}
      <ErrorBanner error={error} />
    </Dialog>
  );
}
