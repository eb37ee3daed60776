import { useEffect, useState } from 'react';
import { Button } from '../../shared/controls';
import { WarningIcon } from '../../shared/controls/icons';
import { BlockedSection } from './BlockedSection';
import { FriendsSection } from './FriendsSection';
import { PartyInvitesSection } from './InviteRow';
import { PrivacySection } from './PrivacySection';
import { RequestsSection } from './RequestsSection';
import { useSocial } from './SocialProvider';
import { useSocialText } from './useSocialText';

type Tab = 'friends' | 'requests' | 'blocked' | 'settings';
const TAB_OPERATION: Record<Tab, string | null> = {
  friends: null,
  requests: 'listFriendRequests',
  blocked: 'listBlocks',
  settings: 'getSocialSettings',
};

function RefreshIcon() {
  return (
    <svg viewBox="0 0 24 24" width={16} height={16} fill="none" stroke="currentColor" strokeWidth={1.8} aria-hidden="true">
      <path d="M20 12a8 8 0 1 1-2.3-5.6M20 4v5h-5" />
    </svg>
  );
}

/** The player's friends, requests, blocks, privacy and party invites; counts as a panel while shown. */
export function SocialPanel() {
  const social = useSocial();
  const { t, errorText } = useSocialText();
  const [chosen, setChosen] = useState<Tab>('friends');
  const { registerPanel } = social;
  useEffect(() => registerPanel(), [registerPanel]);

  if (social.unavailable) return <p className="note">{t('social.notConfigured')}</p>;
  const offered = (Object.keys(TAB_OPERATION) as Tab[]).filter((tab) => {
    const op = TAB_OPERATION[tab];
    return op === null || !social.hidden.has(op);
  });
  const tab = offered.includes(chosen) ? chosen : 'friends';
  const error = social.errors.friends ?? social.errors.invites;
  const firstLoad = social.lists.friends === null && social.loading.friends === true;
  const label = (id: Tab) => {
    if (id === 'requests') return t('social.tab.requests', { count: social.lists.requests?.incoming.length ?? 0 });
    if (id === 'blocked') return t('social.tab.blocked', { count: social.lists.blocks?.items.length ?? 0 });
    return t(id === 'friends' ? 'social.tab.friends' : 'social.tab.settings');
  };
  return (
    <div className="social-panel">
      <div className="social-tabs-row">
        <div className="ktabs" role="group" aria-label={t('social.tabs.aria')}>
          {offered.map((id) => (
            <button key={id} type="button" className="ktab" aria-pressed={tab === id} onClick={() => setChosen(id)}>
              {label(id)}
            </button>
          ))}
        </div>
        <button
          type="button"
          className="icon-button"
          aria-label={t('social.refresh')}
          title={t('social.refresh')}
          onClick={() => void social.refresh(['friends', 'requests', 'invites'], true)}
        >
          <RefreshIcon />
        </button>
      </div>
      {error && (
        <div className="social-error" role="alert">
          <WarningIcon width={16} height={16} />
          <span>{errorText(error)}</span>
          <Button size="sm" variant="secondary" onClick={() => void social.retrySession()}>
            {t('social.retry')}
          </Button>
        </div>
      )}
      {!error && firstLoad && (
        <div className="module-loading" role="status">
          <span className="spinner" aria-hidden="true" />
          {t('social.loading')}
        </div>
      )}
      <PartyInvitesSection />
      {tab === 'friends' && <FriendsSection />}
      {tab === 'requests' && <RequestsSection />}
      {tab === 'blocked' && <BlockedSection />}
      {tab === 'settings' && <PrivacySection />}
    </div>
  );
}
