import { useState } from 'react';
import { Button, SearchField } from '../../shared/controls';
import { AddFriendForm } from './AddFriendForm';
import { Avatar } from './Avatar';
import { SocialConfirmDialog, type PendingConfirm } from './SocialConfirmDialog';
import { filterFriends, isOnline, presenceLabelKey, sortFriends, type FriendFilter } from './socialText';
import type { DatedPlayer, Friend } from './socialTypes';
import { useSocial } from './SocialProvider';
import { useSocialText } from './useSocialText';

function FriendRow({ friend, onConfirm }: { friend: Friend; onConfirm: (p: PendingConfirm) => void }) {
  const social = useSocial();
  const { t, has, errorText } = useSocialText();
  const [failure, setFailure] = useState<string | null>(null);
  const id = friend.playerId;
  const acting = social.busy.has(`friend:${id}`);
  const inviting = social.busy.has(`invite-to:${id}`);
  const invited = (social.lists.invites?.sent ?? []).some((i) => i.to.playerId === id && (i.status === 'pending' || i.status === 'accepted'));
  const label = t(presenceLabelKey(friend.state, has));
  const invite = async () => {
    setFailure(null);
    const result = await social.sendPartyInvite(id);
    if (!result.ok) setFailure(errorText(result.failure));
  };
  return (
    <li className="friend-row" data-player={id} data-state={friend.state}>
      <Avatar name={friend.displayName} />
      <div className="friend-text">
        <span className="friend-name">{friend.displayName}</span>
        <span className="friend-presence" aria-label={t('social.presence.aria', { status: label })}>
          <span className={`dot presence-${friend.state}`} aria-hidden="true" />
          {label}
        </span>
        {failure && (
          <span className="invite-status tone-bad" role="alert">
            {failure}
          </span>
        )}
      </div>
      <div className="friend-actions">
        {isOnline(friend) && !social.hidden.has('sendPartyInvite') && (
          <Button size="sm" disabled={invited || inviting} onClick={() => void invite()}>
            {invited ? t('social.friend.invited') : t('social.friend.invite')}
          </Button>
        )}
        {!social.hidden.has('removeFriend') && (
          <Button size="sm" variant="ghost" disabled={acting} onClick={() => onConfirm({ kind: 'remove', playerId: id, name: friend.displayName })}>
            {t('social.friend.remove')}
          </Button>
        )}
        {!social.hidden.has('blockPlayer') && (
          <Button size="sm" variant="ghost" disabled={acting} onClick={() => onConfirm({ kind: 'block', playerId: id, name: friend.displayName })}>
            {t('social.friend.block')}
          </Button>
        )}
      </div>
    </li>
  );
}

/** A request the player sent, waiting for the other player's answer. */
function PendingRow({ player }: { player: DatedPlayer }) {
  const social = useSocial();
  const { t, errorText } = useSocialText();
  const [failure, setFailure] = useState<string | null>(null);
  const id = player.playerId;
  const cancel = async () => {
    setFailure(null);
    const result = await social.deleteFriendRequest(id);
    if (!result.ok) setFailure(errorText(result.failure));
  };
  return (
    <li className="friend-row is-pending" data-player={id} data-pending="true">
      <Avatar name={player.displayName} />
      <div className="friend-text">
        <span className="friend-name">{player.displayName}</span>
        <span className="friend-presence">{t('social.friend.pending')}</span>
        {failure && (
          <span className="invite-status tone-bad" role="alert">
            {failure}
          </span>
        )}
      </div>
      <div className="friend-actions">
        {!social.hidden.has('deleteFriendRequest') && (
          <Button size="sm" variant="ghost" disabled={social.busy.has(`friend:${id}`)} onClick={() => void cancel()}>
            {t('social.requests.cancel')}
          </Button>
        )}
      </div>
    </li>
  );
}

/** The friends tab: the add form, filters and search, the ordered rows and the requests still unanswered. */
export function FriendsSection() {
  const social = useSocial();
  const { t, locale, errorText } = useSocialText();
  const [filter, setFilter] = useState<FriendFilter>('all');
  const [search, setSearch] = useState('');
  const [pending, setPending] = useState<PendingConfirm | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const list = social.lists.friends;
  const friends = list?.items ?? [];
  const online = friends.filter(isOnline).length;
  const counts: Record<FriendFilter, number> = { all: friends.length, online, offline: friends.length - online };
  const shown = filterFriends(sortFriends(friends, locale), filter, search, locale);
  // A request just answered may still be in the list read before the friends list.
  const sent = (social.lists.requests?.outgoing ?? []).filter((p) => !friends.some((f) => f.playerId === p.playerId));

  const confirm = async () => {
    if (!pending) return;
    const p = pending;
    setPending(null);
    setFailure(null);
    const result = p.kind === 'remove' ? await social.removeFriend(p.playerId) : await social.block(p.playerId);
    if (!result.ok) setFailure(errorText(result.failure));
  };

  return (
    <div className="social-tab">
      <AddFriendForm />
      <div className="friends-tools">
        <div className="ktabs" role="group" aria-label={t('social.filter.aria')}>
          {(['all', 'online', 'offline'] as const).map((f) => (
            <button key={f} type="button" className="ktab" aria-pressed={filter === f} onClick={() => setFilter(f)}>
              {t(`social.filter.${f}`, { count: counts[f] })}
            </button>
          ))}
        </div>
        <SearchField value={search} onChange={setSearch} label={t('social.search.placeholder')} className="friends-search" />
      </div>
      {list && !list.complete && <p className="note">{t('social.partial')}</p>}
      {failure && (
        <p className="feedback bad" role="alert">
          {failure}
        </p>
      )}
      {list &&
        (friends.length === 0 ? (
          sent.length === 0 && <p className="note">{t('social.empty.friends')}</p>
        ) : shown.length === 0 ? (
          <p className="note">{t('social.empty.filtered')}</p>
        ) : (
          <ul className="friend-list">
            {shown.map((f) => (
              <FriendRow key={f.playerId} friend={f} onConfirm={setPending} />
            ))}
          </ul>
        ))}
      {sent.length > 0 && (
        <>
          <h4 className="social-heading">{t('social.requests.outgoing')}</h4>
          <ul className="friend-list" aria-label={t('social.requests.outgoing')}>
            {sent.map((p) => (
              <PendingRow key={p.playerId} player={p} />
            ))}
          </ul>
        </>
      )}
      {pending && <SocialConfirmDialog pending={pending} onCancel={() => setPending(null)} onConfirm={() => void confirm()} />}
    </div>
  );
}
