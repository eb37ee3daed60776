import { useState } from 'react';
import { Button } from '../../shared/controls';
import { catalogEntry } from '../../shared/catalog';
import { useI18n } from '../../shared/i18n/useI18n';
import { useGameName } from '../gamename/GameNameProvider';
import { libraryErrorText } from './libraryErrors';
import { useLibrary } from './useLibrary';

type Choice = 'new' | 'existing';

/** The question of an account-choice game: new to it, or already an account there. */
export function AccountChoiceQuestion({ gameId, busy, onChoose }: { gameId: string; busy: boolean; onChoose: (c: Choice) => void }) {
  const { t } = useI18n();
  const name = t(catalogEntry(gameId)?.nameKey ?? 'library.gameTitle');
  return (
    <div className="account-choice" role="group" aria-label={t('store.library.question', { name })}>
      <p className="section-desc">{t('store.library.question', { name })}</p>
      <div className="settings-actions">
        <Button disabled={busy} onClick={() => onChoose('new')}>
          {t('store.library.new', { name })}
        </Button>
        <Button variant="secondary" disabled={busy} onClick={() => onChoose('existing')}>
          {t('store.library.existing')}
        </Button>
      </div>
    </div>
  );
}

/** The library panel of a game's store page. */
export function StoreLibraryPanel({ gameId, onOpenLibrary }: { gameId: string; onOpenLibrary: () => void }) {
  const { t } = useI18n();
  const library = useLibrary();
  const names = useGameName();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const game = catalogEntry(gameId);
  const entry = library.entries.find((e) => e.gameId === gameId);

  const add = async (choice: Choice | null) => {
    setBusy(true);
    setError(null);
    try {
      await library.add(gameId, choice);
      void names.afterAdd(gameId);
    } catch (e) {
      setError(libraryErrorText(e, t));
    } finally {
      setBusy(false);
    }
  };

  // The way on to the library once the game is there; the name step that follows an add runs on its
  // own and never holds it.
  const openLibrary = (
    <Button variant="secondary" disabled={busy} onClick={onOpenLibrary}>
      {t('store.library.open')}
    </Button>
  );
  let body;
  // Nothing to offer until the account's list is known: the game may be there already.
  if (library.status === 'loading') body = null;
  else if (entry) {
    if (entry.choice === 'new' && entry.status === 'unlinked') body = <p className="section-desc">{t('store.library.addedNew')}</p>;
    else if (entry.choice === 'existing' && entry.status === 'unlinked')
      body = (
        <>
          <p className="section-desc">{t('store.library.addedExisting')}</p>
          <Button variant="secondary" disabled={busy} onClick={() => void add('new')}>
            {t('store.library.switchNew')}
          </Button>
        </>
      );
    else body = <p className="section-desc">{t('store.library.added')}</p>;
    body = (
      <>
        {body}
        {openLibrary}
      </>
    );
  } else if (game?.section !== 'live') body = <p className="note">{t('store.library.unreleased')}</p>;
  else if (game.accountChoice) body = <AccountChoiceQuestion gameId={gameId} busy={busy} onChoose={(c) => void add(c)} />;
  else
    body = (
      <Button disabled={busy} onClick={() => void add(null)}>
        {busy ? t('store.library.adding') : t('store.library.add')}
      </Button>
    );

  return (
    <section className="kframe store-library" aria-label={t('store.library.title')}>
      <h3 className="section-title">{t('store.library.title')}</h3>
      {body}
      {error && (
        <p className="feedback bad" role="alert">
          {error}
        </p>
      )}
    </section>
  );
}
