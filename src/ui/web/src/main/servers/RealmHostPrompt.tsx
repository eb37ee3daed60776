import { Button, Dialog, ErrorBanner } from '../../shared/controls';
import { ShieldIcon } from '../../shared/controls/icons';
import { useI18n } from '../../shared/i18n/useI18n';

export interface RealmLookupReply {
  name: string;
  hostName: string | null;
  fingerprint: string;
  ownershipChanged: boolean;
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
        <ShieldIcon width={18} height={18} />
        <p>{t('servers.trust.warning', { contact: t('servers.trust.contactDiscord') })}</p>
      </div>
      <ErrorBanner error={error} />
    </Dialog>
  );
}
