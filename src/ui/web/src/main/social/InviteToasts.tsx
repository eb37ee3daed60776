import { InviteRow } from './InviteRow';
import type { PartyInvite } from './socialTypes';
import { useSocial } from './SocialProvider';
import { useSocialText } from './useSocialText';

const LATER: ReadonlySet<string> = new Set(['joined', 'failed', 'expired', 'canceled', 'superseded', 'closed']);
export const MAX_TOASTS = 3;

/** The received invites a toast shows: open ones, and those this run accepted until dismissed. */
export function toastInvites(received: readonly PartyInvite[], dismissed: ReadonlySet<string>, acceptedHere: (id: string) => boolean) {
  return received
    .filter((i) => !dismissed.has(i.inviteId))
    .filter((i) => i.status === 'pending' || i.status === 'accepted' || (LATER.has(i.status) && acceptedHere(i.inviteId)))
    .slice(0, MAX_TOASTS);
}

/** Up to three invite toasts over every page of the shell. */
export function InviteToasts() {
  const social = useSocial();
  const { t } = useSocialText();
  if (!social.enabled) return null;
  const shown = toastInvites(social.lists.invites?.received ?? [], social.dismissed, (id) => id in social.joins);
  if (shown.length === 0) return null;
  return (
    <div className="invite-toasts" role="region" aria-label={t('social.invites.title')}>
      {shown.map((invite) => (
        <div key={invite.inviteId} className="glass glass-strong invite-toast">
          <InviteRow invite={invite} received compact />
          <button
            type="button"
            className="banner-dismiss"
            aria-label={t('social.invite.dismiss')}
            onClick={() => social.dismiss(invite.inviteId)}
          >
            ×
          </button>
        </div>
      ))}
    </div>
  );
}
