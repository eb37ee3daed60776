import { useState } from 'react';
import { useSocial } from './SocialProvider';
import { useSocialText } from './useSocialText';

/** The privacy tab: appear offline to friends. */
export function PrivacySection() {
  const social = useSocial();
  const { t, errorText } = useSocialText();
  const [failure, setFailure] = useState<string | null>(null);
  const settings = social.lists.settings;
  const saving = social.busy.has('settings');
  const change = async (hidden: boolean) => {
    setFailure(null);
    const result = await social.setPresenceHidden(hidden);
    if (!result.ok) setFailure(errorText(result.failure));
  };
  return (
    <div className="social-tab">
      <h4 className="social-heading">{t('social.settings.title')}</h4>
      <label className="check">
        <input
          type="checkbox"
          checked={settings?.presenceVisibility === 'hidden'}
          disabled={saving || !settings || social.hidden.has('putSocialSettings')}
          onChange={(e) => void change(e.target.checked)}
        />
        <span>{saving ? t('social.settings.saving') : t('social.settings.hidePresence')}</span>
      </label>
      <p className="note">{t('social.settings.hidePresence.hint')}</p>
      {failure && (
        <p className="feedback bad" role="alert">
          {failure}
        </p>
      )}
    </div>
  );
}
