import { useState } from 'react';
import { Button } from '../../shared/controls';
import type { ActionResult } from './SocialProvider';
import { AddFriendForm } from './AddFriendForm';
import { Avatar } from './Avatar';
import type { DatedPlayer } from './socialTypes';
import { useSocial } from './SocialProvider';
import { useSocialText } from './useSocialText';

/** The requests tab: incoming requests to accept or decline, outgoing ones to cancel. */
export function RequestsSection() {
  const social = useSocial();
  const { t, errorText } = useSocialText();
  const [failure, setFailure] = useState<string | null>(null);
  const requests = social.lists.requests;
  const incoming = requests?.incoming ?? [];
  const outgoing = requests?.outgoing ?? [];
  const run = async (action: Promise<ActionResult>) => {
    setFailure(null);
    const result = await action;
    if (!result.ok) setFailure(errorText(result.failure));
  };
  const row = (p: DatedPlayer, buttons: React.ReactNode) => (
    <li key={p.playerId} className="friend-row" data-player={p.playerId}>
      <Avatar name={p.displayName} />
      <div className="friend-text">
        <span className="friend-name">{p.displayName}</span>
      </div>
      <div className="friend-actions">{buttons}</div>
    </li>
  );
  const acting = (id: string) => social.busy.has(`friend:${id}`);
  return (
    <div className="social-tab">
      <AddFriendForm />
      {failure && (
        <p className="feedback bad" role="alert">
          {failure}
        </p>
      )}
      {requests && incoming.length === 0 && outgoing.length === 0 && <p className="note">{t('social.requests.empty')}</p>}
      {incoming.length > 0 && (
        <>
          <h4 className="social-heading">{t('social.requests.incoming')}</h4>
          <ul className="friend-list">
            {incoming.map((p) =>
              row(
                p,
                <>
                  {!social.hidden.has('acceptFriendRequest') && (
                    <Button size="sm" disabled={acting(p.playerId)} onClick={() => void run(social.acceptFriendRequest(p.playerId))}>
                      {t('social.requests.accept')}
                    </Button>
                  )}
                  {!social.hidden.has('deleteFriendRequest') && (
                    <Button size="sm" variant="secondary" disabled={acting(p.playerId)} onClick={() => void run(social.deleteFriendRequest(p.playerId))}>
                      {t('social.requests.decline')}
                    </Button>
                  )}
                </>,
              ),
            )}
          </ul>
        </>
      )}
      {outgoing.length > 0 && (
        <>
          <h4 className="social-heading">{t('social.requests.outgoing')}</h4>
          <ul className="friend-list">
            {outgoing.map((p) =>
              row(
                p,
                !social.hidden.has('deleteFriendRequest') && (
                  <Button size="sm" variant="secondary" disabled={acting(p.playerId)} onClick={() => void run(social.deleteFriendRequest(p.playerId))}>
                    {t('social.requests.cancel')}
                  </Button>
                ),
              ),
            )}
          </ul>
        </>
      )}
    </div>
  );
}
