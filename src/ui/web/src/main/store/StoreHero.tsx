import type { ReactNode } from 'react';
import { catalogEntry, hasModule } from '../../shared/catalog';
import { useI18n } from '../../shared/i18n/useI18n';
import { GameNamePlayNote } from '../gamename/GameNameProvider';
import { useGameScreenSlots } from '../library/screenSlots';
import { useLibrary } from '../library/useLibrary';
import { gameArt } from './gameArt';

/** The short facts of a catalog game shown as chips: released or not, in the library, what it offers. */
export function StoreBadges({ gameId }: { gameId: string }) {
  const { t } = useI18n();
  const library = useLibrary({ load: false });
  const game = catalogEntry(gameId);
  if (!game) return null;
  const live = game.section === 'live';
  return (
    <ul className="store-badges" aria-label={t('store.badges.aria')}>
      <li className={`chip ${live ? 'good' : 'warn'}`}>{t(live ? 'store.badge.live' : 'store.badge.soon')}</li>
      {library.has(gameId) && <li className="chip">{t('store.badge.inLibrary')}</li>}
      {live && <li className="chip">{t('store.badge.community')}</li>}
      {hasModule(game, 'social', 'social.v1') && <li className="chip">{t('store.badge.social')}</li>}
    </ul>
  );
}

/**
 * A game's hero card: its wide picture with the word-mark, edition, tag line and chips, and its
 * Play button, which adds the game to the library first when it is not there yet. `actions`
 * come after the Play button (the catalog's link to the game's own page).
 */
export function StoreHero({ gameId, actions, featured = false }: { gameId: string; actions?: ReactNode; featured?: boolean }) {
  const { t } = useI18n();
  const slots = useGameScreenSlots();
  const game = catalogEntry(gameId);
  if (!game) return null;
  const art = gameArt(gameId);
  const name = t(game.nameKey);
  return (
    <section
      className={`store-hero kframe${featured ? ' is-featured' : ''}`}
      aria-label={featured ? t('store.featured.aria', { name }) : name}
      data-game={gameId}
    >
      {art && <img className="store-hero-art" {...art.hero} alt="" decoding="async" draggable={false} />}
      <div className="store-hero-body">
        {featured && <p className="store-kicker">{t('catalog.featured')}</p>}
        <h2 className="store-hero-title">
          {art ? <img className="store-hero-logo" {...art.logo} alt={name} decoding="async" draggable={false} /> : name}
        </h2>
        <p className="store-hero-edition">{t(game.editionKey)}</p>
        <p className="store-hero-tagline">{t(game.taglineKey)}</p>
        <StoreBadges gameId={gameId} />
        <div className="store-hero-actions">
          {slots.playControl?.(gameId, 'hero')}
          {actions}
        </div>
        <GameNamePlayNote gameId={gameId} />
      </div>
    </section>
  );
}
