import { useState, type FormEvent } from 'react';
import { Button } from '../../shared/controls';
import { useSocial } from './SocialProvider';
import type { FriendRequestResult } from './socialTypes';
import { useSocialText } from './useSocialText';

export const FRIEND_NAME_MAX = 40;

/** Sends a friend request by name; the core trims and normalises what was typed. */
export function AddFriendForm() {
  const social = useSocial();
  const { t, errorText } = useSocialText();
  const [name, setName] = useState('');
  const [message, setMessage] = useState<{ text: string; ok: boolean } | null>(null);
  if (social.hidden.has('sendFriendRequest')) return null;
  const sending = social.busy.has('add');
  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (sending || name.trim() === '') return;
    setMessage(null);
    const result = await social.sendFriendRequest(name);
    if (result.ok) {
      const r = result.value as FriendRequestResult;
      setMessage({ text: t(`social.add.outcome.${r.outcome}`, { name: r.player.displayName }), ok: true });
      setName('');
    } else setMessage({ text: errorText(result.failure), ok: false });
  };
  return (
    <form className="add-friend" onSubmit={(e) => void submit(e)}>
      <label className="field">
        <span className="field-label">{t('social.add.label')}</span>
        <span className="add-friend-row">
          <input
            className="input"
            value={name}
            maxLength={FRIEND_NAME_MAX}
            placeholder={t('social.add.placeholder')}
            autoComplete="off"
            spellCheck={false}
            onChange={(e) => setName(e.target.value)}
          />
          <Button type="submit" disabled={sending || name.trim() === ''}>
            {sending ? t('social.add.sending') : t('social.add.button')}
          </Button>
        </span>
      </label>
      {message && (
        <p className={message.ok ? 'feedback ok' : 'feedback bad'} role={message.ok ? 'status' : 'alert'}>
          {message.text}
        </p>
      )}
    </form>
  );
}
