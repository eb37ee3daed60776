import { useState } from 'react';
import { Button } from '../../shared/controls';
import { core_error_message } from '../../shared/errors/messages';
import { Avatar } from './Avatar';
import { joinMessage } from './socialText';
import type { PartyInvite } from './socialTypes';
import { useSocial } from './SocialProvider';
import { useSocialText } from './useSocialText';

/** One party invite: who, its state or join message, the launch line, and its buttons. */
export function InviteRow({ invite, received, compact = false }: { invite: PartyInvite; received: boolean; compact?: boolean }) {
  const social = useSocial();
  const { t, has, errorText } = useSocialText();
  const [failure, setFailure] = useState<string | null>(null);
  const other = received ? invite.from : invite.to;
  const name = other.displayName;
  const id = invite.inviteId;
  const running = social.busy.has(`accept:${id}`) || social.busy.has(`decline:${id}`) || social.busy.has(`cancel:${id}`);
  const launch = social.launches[id];

  const act = async (action: (id: string) => Promise<{ ok: boolean; failure?: { code: string; status: number } }>) => {
    setFailure(null);
    const result = await action(id);
    if (!result.ok && result.failure) setFailure(errorText(result.failure));
  };

  let status: { text: string; tone: string } | null = null;
  if (invite.status === 'pending') {
    if (!received) status = { text: t('social.invite.status.pending'), tone: 'wait' };
  } else {
    const join = joinMessage(invite, social.joins[id], has);
    if (join) status = { text: t(join.key, { name }), tone: join.tone };
    else {
      let text = t(`social.invite.status.${invite.status}`);
      if (invite.status === 'failed' && invite.failureReason) {
        const reasonKey = `social.invite.failed.${invite.failureReason}`;
        if (has(reasonKey)) text += ` ${t(reasonKey)}`;
      }
      status = { text, tone: invite.status === 'failed' ? 'bad' : 'muted' };
    }
  }

  return (
    <div className={compact ? 'invite-row compact' : 'invite-row'} data-invite={id} data-status={invite.status}>
      <Avatar name={name} />
      <div className="invite-text">
        <span className="invite-who">{t(received ? 'social.invite.from' : 'social.invite.to', { name })}</span>
        {status && <span className={`invite-status tone-${status.tone}`}>{status.text}</span>}
        {launch && (
          <span className={`invite-launch tone-${launch.state === 'failed' ? 'bad' : 'ok'}`}>
            {launch.state === 'started'
              ? t('social.launch.started')
              : launch.state === 'running'
                ? t('social.launch.running')
                : launch.state === 'failed'
                  ? t('social.launch.failed', { reason: core_error_message(launch.code ?? '') })
                  : null}
          </span>
        )}
        {failure && (
          <span className="invite-status tone-bad" role="alert">
            {failure}
          </span>
        )}
      </div>
      <div className="invite-actions">
        {received && invite.status === 'pending' && (
          <Button size="sm" disabled={running} onClick={() => void act(social.acceptInvite)}>
            {social.busy.has(`accept:${id}`) ? t('social.invite.accepting') : t('social.invite.accept')}
          </Button>
        )}
        {received && (invite.status === 'pending' || invite.status === 'accepted') && (
          <Button size="sm" variant="secondary" disabled={running} onClick={() => void act(social.declineInvite)}>
            {t('social.invite.decline')}
          </Button>
        )}
        {!received && (invite.status === 'pending' || invite.status === 'accepted') && (
          <Button size="sm" variant="secondary" disabled={running} onClick={() => void act(social.cancelInvite)}>
            {t('social.invite.cancel')}
          </Button>
        )}
      </div>
    </div>
  );
}

/** The invites of the panel: received first, then sent. */
export function PartyInvitesSection() {
  const social = useSocial();
  const { t } = useSocialText();
  const invites = social.lists.invites;
  if (!invites || (invites.received.length === 0 && invites.sent.length === 0)) return null;
  return (
    <section className="party-invites">
      <h4 className="social-heading">{t('social.invites.title')}</h4>
      {invites.received.map((i) => (
        <InviteRow key={i.inviteId} invite={i} received />
      ))}
      {invites.sent.map((i) => (
        <InviteRow key={i.inviteId} invite={i} received={false} />
      ))}
    </section>
  );
}
