import { useState } from 'react';
import { Button } from '../../shared/controls';
import { Avatar } from './Avatar';
import { useSocial } from './SocialProvider';
import { useSocialText } from './useSocialText';

/** The blocked tab: the players blocked, each with unblock. */
export function BlockedSection() {
  const social = useSocial();
  const { t, errorText } = useSocialText();
  const [failure, setFailure] = useState<string | null>(null);
  const blocks = social.lists.blocks?.items ?? [];
  const unblock = async (id: string) => {
    setFailure(null);
    const result = await social.unblock(id);
    if (!result.ok) setFailure(errorText(result.failure));
  };
  return (
    <div className="social-tab">
      <h4 className="social-heading">{t('social.blocked.title')}</h4>
      <p className="note">{t('social.blocked.hint')}</p>
      {failure && (
        <p className="feedback bad" role="alert">
          {failure}
        </p>
      )}
      {blocks.length === 0 ? (
        <p className="note">{t('social.blocked.empty')}</p>
      ) : (
        <ul className="friend-list">
          {blocks.map((p) => (
            <li key={p.playerId} className="friend-row" data-player={p.playerId}>
              <Avatar name={p.displayName} />
              <div className="friend-text">
                <span className="friend-name">{p.displayName}</span>
              </div>
              <div className="friend-actions">
                {!social.hidden.has('unblockPlayer') && (
                  <Button size="sm" variant="secondary" disabled={social.busy.has(`friend:${p.playerId}`)} onClick={() => void unblock(p.playerId)}>
                    {t('social.blocked.unblock')}
                  </Button>
                )}
              </div>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
