import { useEffect, useRef } from 'react';
import { Button, Dialog } from '../../shared/controls';
import { useI18n } from '../../shared/i18n/useI18n';

export interface PendingConfirm {
  kind: 'remove' | 'block';
  playerId: string;
  name: string;
}

/** Asks before a friend is removed or blocked; the cancel button has the focus. */
export function SocialConfirmDialog({ pending, onCancel, onConfirm }: { pending: PendingConfirm; onCancel: () => void; onConfirm: () => void }) {
  const { t } = useI18n();
  const cancel = useRef<HTMLButtonElement>(null);
  useEffect(() => cancel.current?.focus(), []);
  const k = pending.kind;
  return (
    <Dialog
      tone="danger"
      title={t(`social.confirm.${k}.title`, { name: pending.name })}
      onClose={onCancel}
      footer={
        <>
          <button ref={cancel} type="button" className="btn btn-secondary" onClick={onCancel}>
            {t('social.confirm.cancel')}
          </button>
          <Button variant="danger" onClick={onConfirm}>
            {t(`social.confirm.${k}.yes`)}
          </Button>
        </>
      }
    >
      <p>{t(`social.confirm.${k}.body`, { name: pending.name })}</p>
    </Dialog>
  );
}
