import { useEffect, useState } from 'react';
import { recentSessions } from '../../shared/api';
import { CATALOG, GRAVEWIND } from '../../shared/catalog';
import { Button } from '../../shared/controls';
import { TickIcon } from '../../shared/controls/icons';
import { useI18n } from '../../shared/i18n/useI18n';
import { useAuth } from '../auth/AuthProvider';
import { cardState } from '../games/gameState';
import { GameCard } from '../library/GameCard';
import { useLibrary } from '../library/useLibrary';
import { useGameStates } from '../providers/GameStatesProvider';
import type { NavigateFn } from '../shell/PageHost';
import { AccountStatusCard, DisplayNameCard, MethodsCard, SessionsCard, TermsCard } from './AccountCards';
import { nameCooldownUntil } from './displayName';
import { playTime, readSessions, type RecentSession } from './recentSessions';
import { RecentSessionsList } from './RecentSessionsList';
import { useActionRunner } from './useActionRunner';

const TABS = ['summary', 'games', 'achievements', 'friends', 'activity'] as const;
type Tab = (typeof TABS)[number];

/** The recent sessions of the account, loaded once per account; a failure reads as none. */
function useRecentSessions(accountId: string): RecentSession[] | null {
  const [sessions, setSessions] = useState<{ owner: string; list: RecentSession[] } | null>(null);
  useEffect(() => {
    if (!accountId) return;
    let live = true;
    recentSessions(accountId, 20).then(
      (reply) => live && setSessions({ owner: accountId, list: readSessions(reply) }),
      () => live && setSessions({ owner: accountId, list: [] }),
    );
    return () => {
      live = false;
    };
  }, [accountId]);
  return sessions && sessions.owner === accountId ? sessions.list : null;
}

function GamesTab({ onNavigate }: { onNavigate: NavigateFn }) {
  const { t } = useI18n();
  const library = useLibrary();
  const states = useGameStates();
  if (library.status === 'loading') return <div className="loader-bar" role="progressbar" aria-label={t('profile.tab.games')} />;
  const games = CATALOG.filter((g) => library.has(g.id));
  if (games.length === 0) {
    return (
      <section className="kframe settings-panel empty-state">
        <p className="section-desc">{t('library.empty.desc')}</p>
        <Button onClick={() => onNavigate('store')}>{t('library.empty.cta')}</Button>
      </section>
    );
  }
  return (
    <ul className="game-grid account-games" aria-label={t('library.grid.aria')}>
      {games.map((g) => (
        <GameCard key={g.id} gameId={g.id} name={t(g.nameKey)} state={cardState(states, g.id)} />
      ))}
    </ul>
  );
}

/** The signed-in account: its profile, and the tabs of its summary, games and activity. */
export function AccountPage({ onNavigate }: { onNavigate: NavigateFn }) {
  const { t } = useI18n();
  const { account, accountRefreshing, refreshAccount } = useAuth();
  const states = useGameStates();
  const [tab, setTab] = useState<Tab>('summary');
  const [nameFormOpen, setNameFormOpen] = useState(false);
  const runner = useActionRunner();
  const accountId = account?.accountId ?? '';
  const sessions = useRecentSessions(accountId);
  const library = useLibrary();
  const name = account?.displayName?.trim() || t('account.profile.fallbackName');
  const cooldown = nameCooldownUntil(account?.displayNameChangeAvailableAt);
  const gameRunning = states.some((s) => s.gameId === GRAVEWIND && s.running === true);
  const time = sessions ? playTime(sessions) : null;

  return (
    <div className="subpage account-page" data-page="account">
      <section className="kframe profile-card" aria-label={t('account.profile.label')}>
        <span className="avatar profile-avatar" aria-hidden="true">
          {name.charAt(0).toUpperCase()}
        </span>
        <div className="profile-who">
          <h2 className="profile-name">
            {name}
            {account?.emailVerified === true && (
              <span className="profile-verified" role="img" aria-label={t('profile.verified')}>
                <TickIcon width={16} height={16} />
              </span>
            )}
          </h2>
          <p className="section-desc">
            {account?.email || t('account.profile.noEmail')}
            {account?.email && account.emailVerified !== true ? ` · ${t('account.profile.unverified')}` : ''}
          </p>
        </div>
        <div className="profile-actions">
          <Button
            variant="secondary"
            size="sm"
            disabled={!account || cooldown !== null}
            onClick={() => {
              setTab('summary');
              setNameFormOpen(true);
            }}
          >
            {t('account.name.change')}
          </Button>
          <Button variant="secondary" size="sm" loading={accountRefreshing} loadingLabel={t('account.status.refreshButton')} onClick={() => void refreshAccount()}>
            {t('account.status.refresh')}
          </Button>
        </div>
      </section>
      <div className="profile-layout">
        <div className="profile-main">
          <div className="ktabs" role="group" aria-label={t('profile.tabs.aria')}>
            {TABS.map((id) => (
              <button key={id} type="button" className="ktab" aria-pressed={tab === id} onClick={() => setTab(id)}>
                {t(`profile.tab.${id}`)}
              </button>
            ))}
          </div>
          {tab === 'summary' && (
            <div className="account-cards">
              <DisplayNameCard formOpen={nameFormOpen} setFormOpen={setNameFormOpen} />
              <AccountStatusCard />
              <MethodsCard runner={runner} />
              <TermsCard />
              <SessionsCard runner={runner} />
            </div>
          )}
          {tab === 'games' && <GamesTab onNavigate={onNavigate} />}
          {(tab === 'achievements' || tab === 'friends') && (
            <section className="kframe settings-panel">
              <p className="section-desc">{t('shell.soon.desc')}</p>
            </section>
          )}
          {tab === 'activity' && <RecentSessionsList sessions={sessions} gameRunning={gameRunning} />}
        </div>
        <aside className="kframe profile-stats" aria-label={t('profile.stats.title')}>
          <h3 className="section-title">{t('profile.stats.title')}</h3>
          <dl className="kv">
            <dt>{t('profile.stats.playTime')}</dt>
            <dd>{time ? t('profile.stats.playTimeValue', time) : '—'}</dd>
            <dt>{t('profile.stats.games')}</dt>
            <dd>{library.status === 'ready' ? library.entries.length : '—'}</dd>
            <dt>{t('profile.stats.achievements')}</dt>
            <dd>—</dd>
          </dl>
        </aside>
      </div>
    </div>
  );
}
