import { useState } from 'react';
import { Button } from '../../shared/controls';
import { CATALOG, catalogEntry, type GameCatalogEntry } from '../../shared/catalog';
import { useI18n } from '../../shared/i18n/useI18n';
import { matchesSearch } from '../../shared/searchText';
import { GameCover } from '../library/GameCover';
import { StoreLibraryPanel } from '../library/StoreLibraryPanel';
import { useLibrary } from '../library/useLibrary';
import type { NavigateFn } from '../shell/PageHost';
import { TopBarSearch } from '../shell/TopBarSearch';
import { PlatformTable } from './PlatformTable';
import { StoreBadges, StoreHero } from './StoreHero';

const SECTIONS = [
  { id: 'live', titleKey: 'catalog.section.live' },
  { id: 'soon', titleKey: 'catalog.section.soon' },
] as const;

/** A catalog game's card: cover, name and edition; opens the game's store page. */
function StoreGameCard({ game, onOpen }: { game: GameCatalogEntry; onOpen: () => void }) {
  const { t } = useI18n();
  const name = t(game.nameKey);
  return (
    <li className="store-card kframe" data-game={game.id}>
      <button type="button" className="store-card-open" aria-label={t('store.open', { name })} onClick={onOpen}>
        <GameCover gameId={game.id} name={name} />
        <span className="store-card-text">
          <span className="store-card-name">{name}</span>
          <span className="store-card-edition">{t(game.editionKey)}</span>
        </span>
      </button>
      <StoreBadges gameId={game.id} />
    </li>
  );
}

/** The catalog: the featured game, then the games by section, filtered by the top bar's search. */
function StoreCatalog({ onOpen }: { onOpen: (gameId: string) => void }) {
  const { t, locale } = useI18n();
  const [search, setSearch] = useState('');
  const query = search.trim();
  const matches = (g: GameCatalogEntry) => matchesSearch(search, locale, t(g.nameKey), t(g.editionKey));
  const featured = CATALOG.find((g) => g.section === 'live');
  const shown = CATALOG.filter(matches);

  const searchField = (
    <TopBarSearch value={search} onChange={setSearch} label={t('store.search.placeholder')} className="store-search" />
  );

  return (
    <>
      {searchField}
      {featured && query === '' && (
        <StoreHero
          gameId={featured.id}
          featured
          actions={
            <Button variant="secondary" onClick={() => onOpen(featured.id)}>
              {t('store.view')}
            </Button>
          }
        />
      )}
      {shown.length === 0 && <p className="note store-empty">{t('store.search.empty')}</p>}
      {SECTIONS.map((s) => {
        const games = shown.filter((g) => g.section === s.id);
        if (games.length === 0) return null;
        return (
          <section key={s.id} className="store-section" aria-labelledby={`store-section-${s.id}`} data-section={s.id}>
            <h2 className="store-section-title" id={`store-section-${s.id}`}>
              {t(s.titleKey)}
            </h2>
            <ul className="store-grid">
              {games.map((g) => (
                <StoreGameCard key={g.id} game={g} onOpen={() => onOpen(g.id)} />
              ))}
            </ul>
          </section>
        );
      })}
    </>
  );
}

/** A game's store page: its hero card, what it is, where it runs and its place in the library. */
function StoreGamePage({ gameId, onBack, onNavigate }: { gameId: string; onBack: () => void; onNavigate: NavigateFn }) {
  const { t } = useI18n();
  const game = catalogEntry(gameId);
  if (!game) return null;
  return (
    <div className="store-game" data-game={gameId}>
      <button type="button" className="btn btn-ghost btn-sm store-back" onClick={onBack}>
        ← {t('store.back')}
      </button>
      <StoreHero gameId={gameId} />
      <div className="store-game-body">
        <section className="kframe store-about" aria-labelledby={`store-about-${gameId}`}>
          <h3 className="section-title" id={`store-about-${gameId}`}>
            {t('store.about.title')}
          </h3>
          <p className="section-desc">{t(game.aboutKey)}</p>
        </section>
        <div className="store-game-side">
          <StoreLibraryPanel gameId={gameId} onOpenLibrary={() => onNavigate('library')} />
          <PlatformTable gameId={gameId} />
        </div>
      </div>
    </div>
  );
}

/** The store page: the game catalog, or one game's store page opened from it. */
export function StorePage({ onNavigate }: { onNavigate: NavigateFn }) {
  // The store page uses the library store: opening it reads the list again.
  useLibrary();
  const [open, setOpen] = useState<string | null>(null);
  return (
    <div className="subpage store-page" data-page="store">
      {open && catalogEntry(open) ? <StoreGamePage gameId={open} onBack={() => setOpen(null)} onNavigate={onNavigate} /> : <StoreCatalog onOpen={setOpen} />}
    </div>
  );
}
