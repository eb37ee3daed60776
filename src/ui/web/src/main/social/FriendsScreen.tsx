import { useI18n } from '../../shared/i18n/useI18n';
import { SectionFrame } from '../gamepage/ModulePanel';
import { SocialPanel } from './SocialPanel';
import { useSocial } from './SocialProvider';

/** The friends page's stand-in while the social features are off: what the page will hold. */
function FriendsPlaceholder() {
  const { t } = useI18n();
  return (
    <div className="friends-placeholder">
      <div className="ktabs" role="group" aria-label={t('friends.tabs.aria')}>
        {(['all', 'online', 'offline'] as const).map((id, i) => (
          <button key={id} type="button" className="ktab" aria-pressed={i === 0} disabled>
            {t(`friends.tab.${id}`, { count: 0 })}
          </button>
        ))}
      </div>
      <input className="input ksearch" type="search" disabled placeholder={t('friends.search.placeholder')} aria-label={t('friends.search.placeholder')} />
      <p className="section-desc">{t('friends.empty')}</p>
      <section className="kframe friends-invite-card">
        <h3 className="section-title">{t('friends.invite.title')}</h3>
        <p className="section-desc">{t('friends.invite.desc')}</p>
        <button type="button" className="btn btn-secondary btn-sm" disabled>
          {t('friends.invite.button')}
        </button>
        <p className="note">{t('friends.invite.soon')}</p>
      </section>
    </div>
  );
}

/** The friends page. */
export function FriendsScreen() {
  const { t } = useI18n();
  const social = useSocial();
  return (
    <div className="subpage friends-page" data-page="friends">
      {social.enabled && !social.unavailable ? (
        <SectionFrame id="social" title={t('module.social.title')}>
          <SocialPanel />
        </SectionFrame>
      ) : (
        <FriendsPlaceholder />
      )}
    </div>
  );
}

/** The friends section of the game page. */
export function GameSocialSection() {
  const { t } = useI18n();
  const social = useSocial();
  return (
    <SectionFrame id="friends" title={t('module.social.title')}>
      {social.enabled ? (
        <SocialPanel />
      ) : (
        <div className="module-loading" role="status">
          <span className="spinner" aria-hidden="true" />
          {t('social.loading')}
        </div>
      )}
    </SectionFrame>
  );
}
