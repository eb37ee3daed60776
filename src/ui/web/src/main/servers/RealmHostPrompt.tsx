import { Button, Dialog, ErrorBanner } from '../../shared/controls';
import { useI18n } from '../../shared/i18n/useI18n';

export interface RealmLookupReply {
  name: string;
  hostName: string | null;
  fingerprint: string;
  ownershipChanged: boolean;
}

function ShieldIcon() {
  return (
    <svg viewBox="0 0 24 24" width={18} height={18} fill="none" stroke="currentColor" strokeWidth={1.7} strokeLinecap="round" strokeLinejoin="round" aria-hidden="true">
      <path d="M12 3 5 6v5c0 4.4 3 8.3 7 10 4-1.7 7-5.6 7-10V6l-7-3Z" />
    </svg>
  );
}

/** Joining a realm, or trusting the new host its name now belongs to. */
export function RealmHostPrompt({
  kind,
  reply,
  busy,
  error,
  onConfirm,
  onCancel,
}: {
  kind: 'join' | 'newHost';
  reply: RealmLookupReply;
  busy: boolean;
  error: string | null;
  onConfirm: () => void;
  onCancel: () => void;
}) {
  const { t, tRich } = useI18n();
  const name = <strong>{reply.name}</strong>;
  const host = reply.hostName ? <strong>{reply.hostName}</strong> : null;
  const key = <span className="mono">{reply.fingerprint}</span>;
  const join = kind === 'join';
  return (
    <Dialog
      title={t(join ? 'servers.trust.joinTitle' : 'servers.trust.newHostTitle')}
      tone={join ? 'default' : 'danger'}
      onClose={onCancel}
      footer={
        <>
          <Button variant="secondary" disabled={busy} onClick={onCancel}>
            {t('common.cancel')}
          </Button>
          <Button
            variant={join ? 'primary' : 'danger'}
            loading={busy}
            loadingLabel={t(join ? 'servers.trust.joining' : 'servers.trust.trusting')}
            onClick={onConfirm}
          >
            {t(join ? 'servers.trust.join' : 'servers.trust.newHost')}
          </Button>
        </>
      }
    >
      {join ? (
        <>
          <p>{host ? tRich('servers.trust.joinHosted', { name, host }) : tRich('servers.trust.joinUnnamed', { name })}</p>
          <p className="section-desc">{t('servers.trust.joinBody')}</p>
          <p className="muted realm-fine">{tRich('servers.trust.joinFine', { key })}</p>
        </>
      ) : (
        <>
          <p>{host ? tRich('servers.trust.ownerLeadNamed', { name, host }) : tRich('servers.trust.ownerLead', { name })}</p>
          <p className="section-desc">{t('servers.trust.ownerBody')}</p>
          <p className="muted realm-fine">{tRich('servers.trust.ownerFine', { key })}</p>
        </>
      )}
      <div className="realm-trust-note">
        <ShieldIcon />
        <p>{t('servers.trust.warning', { contact: t('servers.trust.contactDiscord') })}</p>
      </div>
      <ErrorBanner error={error} />
    </Dialog>
  );
}
