import { useCallback, useEffect, useState, useSyncExternalStore } from 'react';
import { gameUpdateViewStore } from '../../shared/api';
import { catalogEntry, currentPlatform, GRAVEWIND } from '../../shared/catalog';
import { useI18n } from '../../shared/i18n/useI18n';
import { prefersReducedMotion } from '../../shared/theme/pointerEffects';
import { GameNamePlayNote } from '../gamename/GameNameProvider';
import { GameSettingsButton } from '../games/GameSettingsButton';
import { cardState, withInstall } from '../games/gameState';
import { isActive, isInstallPaused } from '../install/installRecords';
import { useInstallState } from '../install/installState';
import { StateBadge } from '../games/StateBadge';
import { useGameStates } from '../providers/GameStatesProvider';
import { useGameScreenSlots } from '../library/screenSlots';
import { GameCover } from '../library/GameCover';
import { MaintenanceNotice } from '../maintenance/MaintenanceNotice';
import { GameSocialSection } from '../social/FriendsScreen';
import { GameNoticesSection } from './GameNoticesSection';
import { ModulePanel, SectionFrame } from './ModulePanel';
import { readGameVersion } from './moduleContent';
import { NewsSection } from './NewsSection';
import { PatchNotesSection } from './PatchNotesSection';
import { resolveGameModules, type ResolvedModule } from './resolveGameModules';
import { useModuleLinkOpener } from './useModuleLinkOpener';
import { useModuleRead } from './useModuleRead';

export const NOTICES_POLL_MS = 300_000;

const SECTIONS = [
  { id: 'news', type: 'news', titleKey: 'gamePage.sections.news', emptyKey: 'gamePage.sections.empty.news' },
  { id: 'patch-notes', type: 'patch-notes', titleKey: 'gamePage.sections.patchNotes', emptyKey: 'gamePage.sections.empty.patchNotes' },
  { id: 'friends', type: 'social', titleKey: 'gamePage.sections.friends', emptyKey: 'gamePage.sections.empty.friends' },
  { id: 'convert', type: null, titleKey: 'gamePage.sections.convert', emptyKey: 'gamePage.sections.empty.convert' },
] as const;

function jobsFinished(): unknown {
  const v = gameUpdateViewStore.current as { jobsFinished?: unknown } | null;
  return v?.jobsFinished ?? null;
}
const useJobsFinished = () => useSyncExternalStore((l) => gameUpdateViewStore.subscribe(l), jobsFinished, jobsFinished);

function goToSection(id: string) {
  const target = document.getElementById(`section-${id}`);
  if (!target) return;
  target.scrollIntoView?.({ behavior: prefersReducedMotion() ? 'auto' : 'smooth', block: 'start' });
  target.querySelector<HTMLElement>('.game-section-title')?.focus({ preventScroll: true });
}

type HiddenFn = (id: string, hidden: boolean) => void;

// A module that does not serve its section hides the section, and with it its tab.
function useHiddenWhenNotServed(id: string, state: ReturnType<typeof useModuleRead>['state'], onHidden: HiddenFn) {
  const gone = state.phase === 'ready' && state.answer.status === 'notServed';
  useEffect(() => onHidden(id, gone), [id, gone, onHidden]);
}

function NewsModule({ gameId, onHidden }: { gameId: string; onHidden: HiddenFn }) {
  const { t } = useI18n();
  const { state, reload } = useModuleRead(gameId, 'news');
  const links = useModuleLinkOpener(gameId);
  useHiddenWhenNotServed('news', state, onHidden);
  return (
    <ModulePanel id="news" title={t('module.news.title')} state={state} onRetry={reload} linkError={links.error}>
      {(content) => <NewsSection content={content} onLink={links.open} />}
    </ModulePanel>
  );
}

function PatchNotesModule({ gameId, version, onHidden }: { gameId: string; version: ReturnType<typeof readGameVersion>; onHidden: HiddenFn }) {
  const { t } = useI18n();
  const { state, reload } = useModuleRead(gameId, 'patchNotes');
  const links = useModuleLinkOpener(gameId);
  useHiddenWhenNotServed('patch-notes', state, onHidden);
  return (
    <ModulePanel id="patch-notes" title={t('module.patchNotes.title')} state={state} onRetry={reload} linkError={links.error}>
      {(content) => <PatchNotesSection content={content} version={version} onLink={links.open} />}
    </ModulePanel>
  );
}

/**
 * A game's page: its header, version and update state, notices, and its sections. `onSettingsChanged`
 * hears what the game's settings dialog changed.
 */
export function GamePage({ gameId, onBack, onSettingsChanged }: { gameId: string; onBack: () => void; onSettingsChanged?: () => void }) {
  const { t, tn } = useI18n();
  const game = catalogEntry(gameId);
  const name = t(game?.nameKey ?? 'library.gameTitle');
  const states = useGameStates();
  const install = useInstallState();
  const main = gameId === GRAVEWIND;
  const state = withInstall(cardState(states, gameId), main && isActive(install.job), main && isInstallPaused(install.overview, install.job));
  const slots = useGameScreenSlots();
  const modules = resolveGameModules(game?.modules ?? [], currentPlatform(), game?.platforms ?? []) ?? [];
  const moduleOf = (type: string | null): ResolvedModule | undefined => (type ? modules.find((m) => m.type === type) : undefined);
  const newsReady = moduleOf('news')?.state === 'ready';
  const notesReady = moduleOf('patch-notes')?.state === 'ready';

  const jobs = useJobsFinished();
  const versionRead = useModuleRead(gameId, 'gameVersion', { enabled: notesReady, key: jobs });
  const notices = useModuleRead(gameId, 'notices', { enabled: newsReady, pollMs: NOTICES_POLL_MS });
  const vs = versionRead.state;
  const version = notesReady && vs.phase === 'ready' && vs.answer.status === 'ok' ? readGameVersion(vs.answer.content) : null;
  const versionText =
    notesReady && vs.phase === 'loading'
      ? t('gamePage.version.checking')
      : version
        ? t('gamePage.version.value', { version: version.version })
        : t('gamePage.version.unknown');

  // Sections the module does not serve are not drawn, so their tabs go too.
  const [hidden, setHidden] = useState<ReadonlySet<string>>(() => new Set());
  const onHidden = useCallback<HiddenFn>((id, gone) => {
    setHidden((prev) => {
      if (prev.has(id) === gone) return prev;
      const next = new Set(prev);
      if (gone) next.add(id);
      else next.delete(id);
      return next;
    });
  }, []);

  const balance = slots.convertBalance;
  const sectionLabel = (s: (typeof SECTIONS)[number]) =>
    s.id === 'convert' && typeof balance === 'number' ? tn('gamePage.sections.convertBalance', balance) : t(s.titleKey);

  return (
    <div className="game-page" aria-label={t('gamePage.aria', { name })} role="region" data-game={gameId}>
      <header className="game-header kframe">
        <GameCover gameId={gameId} name={name} />
        <div className="game-header-main">
          <div className="game-header-top">
            <button type="button" className="btn btn-ghost btn-sm" onClick={onBack}>
              ← {t('gamePage.back')}
            </button>
            {gameId === GRAVEWIND && <GameSettingsButton name={name} gear onChanged={onSettingsChanged} />}
          </div>
          <h2 className="game-title">{name}</h2>
          <div className="game-play-row">
            {slots.playControl?.(gameId)}
            <GameNamePlayNote gameId={gameId} />
          </div>
          <nav className="ktabs game-section-nav" aria-label={t('gamePage.sections.nav')}>
            {SECTIONS.filter((s) => !hidden.has(s.id)).map((s) => (
              <button key={s.id} type="button" className="ktab" onClick={() => goToSection(s.id)}>
                {sectionLabel(s)}
              </button>
            ))}
          </nav>
        </div>
      </header>

      <section className="kframe game-status" aria-label={t('gamePage.version.label')}>
        <div className="kv">
          <span className="muted">{t('gamePage.version.label')}</span>
          <span data-testid="game-version">{versionText}</span>
          <span className="muted">{t('gamePage.update.label')}</span>
          <span>
            <StateBadge state={state} />
          </span>
        </div>
        <p className="note">{t('gamePage.version.hint')}</p>
      </section>

      {newsReady && (
        <>
          <MaintenanceNotice gameId={gameId} gameName={name} />
          <GameNoticesSection state={notices.state} />
        </>
      )}

      <div className="game-sections" role="region" aria-label={t('gamePage.modules.aria')}>
        {SECTIONS.map((s) => {
          const m = moduleOf(s.type);
          if (m?.state === 'updateLauncher') {
            return (
              <SectionFrame key={s.id} id={s.id} title={t(s.titleKey)}>
                <p className="note">{t('module.unsupportedContract')}</p>
              </SectionFrame>
            );
          }
          if (m && s.id === 'news') return <NewsModule key={s.id} gameId={gameId} onHidden={onHidden} />;
          if (m && s.id === 'patch-notes') return <PatchNotesModule key={s.id} gameId={gameId} version={version} onHidden={onHidden} />;
          if (m && s.id === 'friends' && gameId === GRAVEWIND) return <GameSocialSection key={s.id} />;
          if (s.id === 'convert' && slots.convertSection) {
            return (
              <SectionFrame key={s.id} id={s.id} title={sectionLabel(s)}>
                {slots.convertSection(gameId)}
              </SectionFrame>
            );
          }
          return (
            <SectionFrame key={s.id} id={s.id} title={t(s.titleKey)}>
              <p className="note">{t(s.emptyKey)}</p>
            </SectionFrame>
          );
        })}
      </div>
    </div>
  );
}
