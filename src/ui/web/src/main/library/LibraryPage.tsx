import { useEffect, useMemo, useState } from 'react';
import { Button } from '../../shared/controls';
import { CATALOG, GRAVEWIND } from '../../shared/catalog';
import { useI18n } from '../../shared/i18n/useI18n';
import { matchesSearch } from '../../shared/searchText';
import { GamePage } from '../gamepage/GamePage';
import { InstallHost } from '../install/InstallHost';
import { useServerInstallStatus } from '../install/useServerInstallStatus';
import { installLead } from '../install/installLead';
import { cardState, INSTALLED_STATES, withInstall, type CardState } from '../games/gameState';
import { isActive, isInstallPaused } from '../install/installRecords';
import { useInstallState } from '../install/installState';
import { useGameStates } from '../providers/GameStatesProvider';
import type { NavigateFn } from '../shell/PageHost';
import { TopBarSearch } from '../shell/TopBarSearch';
import { GameCard, useFavorites } from './GameCard';
import { libraryErrorText } from './libraryErrors';
import { useLibrary } from './useLibrary';
import { useRuntimeStatus } from './useRuntimeStatus';

type Tab = 'all' | 'installed' | 'notInstalled' | 'favorites';
const TABS: readonly Tab[] = ['all', 'installed', 'notInstalled', 'favorites'];

function RemovePanel({ name, onKeep, onConfirm }: { name: string; onKeep: () => void; onConfirm: () => Promise<void> }) {
  const { t } = useI18n();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const confirm = async () => {
    setBusy(true);
    setError(null);
    try {
      await onConfirm();
    } catch (e) {
      setError(libraryErrorText(e, t));
      setBusy(false);
    }
  };
  return (
    <div className="kframe library-remove" role="alertdialog" aria-label={t('library.remove.title', { name })}>
      <h3 className="section-title">{t('library.remove.title', { name })}</h3>
      <p className="section-desc">{t('library.remove.body')}</p>
      {error && (
        <p className="feedback bad" role="alert">
          {error}
        </p>
      )}
      <div className="settings-actions">
        <Button variant="secondary" disabled={busy} onClick={onKeep}>
          {t('library.remove.keep')}
        </Button>
        <Button variant="danger" disabled={busy} onClick={() => void confirm()}>
          {t('library.remove.confirm')}
        </Button>
      </div>
    </div>
  );
}

/** An installed game whose runtime has an update waiting shows it. */
const withRuntime = (state: CardState, runtimeUpdate: boolean): CardState => (runtimeUpdate && state === 'installed' ? 'updateAvailable' : state);

/** The library page: the player's games as cover cards, or one game's page. */
export function LibraryPage({ onNavigate }: { onNavigate: NavigateFn }) {
  const { t, locale } = useI18n();
  const library = useLibrary();
  const states = useGameStates();
  const favs = useFavorites();
  const [tab, setTab] = useState<Tab>('all');
  const [search, setSearch] = useState('');
  const [open, setOpen] = useState<string | null>(null);
  const [removing, setRemoving] = useState<string | null>(null);
  const install = useServerInstallStatus();
  const runtime = useRuntimeStatus();
  // The card follows the install the panel above it runs.
  const installState = useInstallState();
  const installing = isActive(installState.job);
  const installPaused = isInstallPaused(installState.overview, installState.job);
  // The game's settings dialog changed something: the install status and the runtime are read again.
  const settingsChanged = () => {
    install.reload();
    runtime.check();
  };
  // Play on a game that is not installed leads back to the grid, where the install panel is.
  useEffect(() => installLead.subscribe(() => setOpen(null)), []);

  const games = useMemo(
    () =>
      CATALOG.filter((g) => library.entries.some((e) => e.gameId === g.id)).map((g) => ({
        id: g.id,
        name: t(g.nameKey),
        state: withInstall(
          withRuntime(cardState(states, g.id), g.id === GRAVEWIND && runtime.updateAvailable),
          g.id === GRAVEWIND && installing,
          g.id === GRAVEWIND && installPaused,
        ),
      })),
    [library.entries, states, t, runtime.updateAvailable, installing, installPaused],
  );
  const inTab = (tabId: Tab, g: (typeof games)[number]) =>
    tabId === 'all' ||
    (tabId === 'installed' && INSTALLED_STATES.has(g.state)) ||
    (tabId === 'notInstalled' && (g.state === 'notInstalled' || g.state === 'installing' || g.state === 'installPaused')) ||
    (tabId === 'favorites' && favs.includes(g.id));
  const shown = games.filter((g) => inTab(tab, g) && matchesSearch(search, locale, g.name));


  const searchField = (
    <TopBarSearch value={search} onChange={setSearch} label={t('library.search.placeholder')} className="library-search" />
  );

  if (open && games.some((g) => g.id === open)) {
    return (
      <div className="subpage library-page" data-page="library">
        <GamePage gameId={open} onBack={() => setOpen(null)} onSettingsChanged={settingsChanged} />
      </div>
    );
  }

  const removingGame = games.find((g) => g.id === removing);
  return (
    <div className="subpage library-page" data-page="library">
      {searchField}
      {library.has(GRAVEWIND) && <InstallHost install={install} />}
      {games.length === 0 ? (
        <section className="kframe empty-state library-empty">
          <h2 className="section-title">{t('library.empty.title')}</h2>
          <p className="section-desc">{t('library.empty.desc')}</p>
          <Button onClick={() => onNavigate('store')}>{t('library.empty.cta')}</Button>
          {library.status === 'error' && <p className="feedback bad">{t('library.links.error')}</p>}
        </section>
      ) : (
        <>
          <div className="ktabs library-tabs" role="group" aria-label={t('library.tabs.aria')}>
            {TABS.map((id) => (
              <button key={id} type="button" className="ktab" aria-pressed={tab === id} onClick={() => setTab(id)}>
                {t(`library.tab.${id}`, { count: games.filter((g) => inTab(id, g)).length })}
              </button>
            ))}
          </div>
          {removingGame && (
            <RemovePanel
              name={removingGame.name}
              onKeep={() => setRemoving(null)}
              onConfirm={async () => {
                await library.remove(removingGame.id);
                setRemoving(null);
              }}
            />
          )}
          {shown.length === 0 ? (
            <p className="note">{t('library.filter.empty')}</p>
          ) : (
            <ul className="game-grid" aria-label={t('library.grid.aria')}>
              {shown.map((g) => (
                <GameCard key={g.id} gameId={g.id} name={g.name} state={g.state} onOpen={() => setOpen(g.id)} onRemove={() => setRemoving(g.id)} />
              ))}
            </ul>
          )}
        </>
      )}
    </div>
  );
}
