import { useCallback, useState } from 'react';
import { catalogEntry } from '../../shared/catalog';
import { useI18n } from '../../shared/i18n/useI18n';
import { libraryErrorText } from './libraryErrors';
import { useLibrary } from './useLibrary';

/**
 * The hero card's Play before the first start: a game not yet in the library is added first
 * (account-choice games ask first), then play starts, except after "I already have an account".
 * `startPlay` is the play screens' own start.
 */
export function useAddThenPlay(gameId: string, startPlay: () => void) {
  const { t } = useI18n();
  const library = useLibrary();
  const [adding, setAdding] = useState(false);
  const [asking, setAsking] = useState(false);
  const [note, setNote] = useState<{ text: string; failed: boolean } | null>(null);
  const inLibrary = library.has(gameId);

  const add = useCallback(
    async (choice: 'new' | 'existing' | null) => {
      setAdding(true);
      setAsking(false);
      setNote(null);
      try {
        await library.add(gameId, choice);
        if (choice === 'existing') setNote({ text: t('store.library.addedExisting'), failed: false });
        else startPlay();
      } catch (e) {
        setNote({ text: libraryErrorText(e, t), failed: true });
      } finally {
        setAdding(false);
      }
    },
    [gameId, library, startPlay, t],
  );

  const press = useCallback(() => {
    if (inLibrary) return startPlay();
    if (catalogEntry(gameId)?.accountChoice) return setAsking(true);
    void add(null);
  }, [add, gameId, inLibrary, startPlay]);

  return { press, choose: (c: 'new' | 'existing') => void add(c), adding, asking, note, inLibrary };
}
