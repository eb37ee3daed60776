import { useRef, useState } from 'react';
import { Button, Dialog, ErrorBanner } from '../../shared/controls';
import { core_error_message } from '../../shared/errors/messages';
import { useI18n } from '../../shared/i18n/useI18n';
import type { ServerEntry } from './ServersProvider';

const POINTS = ['servers.local.point1', 'servers.local.point2', 'servers.local.point3', 'servers.local.point4'] as const;

/**
 * The warning before a local server is used. "I agree" records the acceptance (remembered for
 * this server when the box is ticked); a failure keeps the dialog open with its text.
 */
export function LocalServerWarning({
  server,
  onAgree,
  onClose,
}: {
  server: ServerEntry;
  onAgree: (remember: boolean) => Promise<void>;
  onClose: () => void;
}) {
  const { t, tRich } = useI18n();
  const [remember, setRemember] = useState(server.warningRemembered === true);
  const [busy, setBusy] = useState(false);
  const running = useRef(false);
  const [error, setError] = useState<string | null>(null);
  const agree = () => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    setError(null);
    onAgree(remember).then(
      () => {
        running.current = false;
      },
      (e: unknown) => {
        running.current = false;
        setBusy(false);
        setError(core_error_message(e));
      },
    );
  };
  const close = () => {
    if (!running.current) onClose();
  };
  return (
    <Dialog
      title={t('servers.local.title')}
      tone="danger"
      onClose={close}
      footer={
        <div className="local-warning-footer">
          <label className="check">
            <input type="checkbox" checked={remember} disabled={busy} onChange={(e) => setRemember(e.target.checked)} />
            <span>{t('servers.local.dontShow')}</span>
          </label>
          <Button variant="secondary" disabled={busy} onClick={close}>
            {t('common.cancel')}
          </Button>
          <Button variant="danger" loading={busy} loadingLabel={t('servers.local.saving')} onClick={agree}>
            {t('servers.local.agree')}
          </Button>
        </div>
      }
    >
      <p>{tRich('servers.local.lead', { name: <strong>{server.name ?? ''}</strong> })}</p>
      {server.backendUrl ? <p>{tRich('servers.local.connect', { url: <span className="mono">{server.backendUrl}</span> })}</p> : null}
      <p className="section-desc">{t('servers.local.intro')}</p>
      <ul className="local-warning-points">
        {POINTS.map((key) => (
          <li key={key}>{t(key)}</li>
        ))}
      </ul>
      <ErrorBanner error={error} />
      <p className="muted local-warning-fine">{t('servers.local.fine')}</p>
    </Dialog>
  );
}
