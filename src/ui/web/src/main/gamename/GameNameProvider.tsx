import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { gameNameApi } from '../../shared/api';
import { gameNameFailure } from '../../shared/api/callFailure';
import { catalogEntry, hasModule } from '../../shared/catalog';
import { useI18n } from '../../shared/i18n/useI18n';
import { useAuth } from '../auth/AuthProvider';
import { useLibrary } from '../library/useLibrary';
import { GameNameDialog } from './GameNameDialog';
import { suggestGameName, usableRules, type NameRules } from './nameText';

/** A game's name state for one account. */
export type NameState = { kind: 'unset'; rules: NameRules | null } | { kind: 'set'; name: string } | { kind: 'none' };
type ReadResult = NameState | { kind: 'unknown' };

const NOT_SERVED: ReadonlySet<string> = new Set(['GAMENAME_NOT_SERVED', 'MODULE_NOT_CONFIGURED']);

export const takesPartInNaming = (gameId: string) => hasModule(catalogEntry(gameId), 'gamename', 'gamename.v1');

export interface GameNameValue {
  pending: (gameId: string) => boolean;
  afterAdd: (gameId: string) => Promise<'step' | 'skipped' | 'none'>;
  guardPlay: (gameId: string) => Promise<boolean>;
  openStep: (gameId: string) => Promise<void>;
}

const GameNameContext = createContext<GameNameValue | null>(null);

export function useGameName(): GameNameValue {
  const v = useContext(GameNameContext);
  if (!v) throw new Error('useGameName must be used within GameNameProvider');
  return v;
}

interface OpenDialog {
  owner: string;
  gameId: string;
  rules: NameRules | null;
  suggestion: string;
}

/** Told when the dialog ends: whether it set the game's name. */
type DialogEnd = (nameSet: boolean) => void;

/**
 * The in-game name of the signed-in account in every game that asks for one: the state per game,
 * the name dialog, and the hooks that open it before the first play and after an add.
 */
export function GameNameProvider({ children }: { children: ReactNode }) {
  const { account } = useAuth();
  const accountId = account?.accountId ?? null;
  const displayName = account?.displayName ?? '';
  const library = useLibrary();
  const [states, setStates] = useState<{ owner: string | null; byGame: Record<string, NameState> }>({ owner: null, byGame: {} });
  const [dialog, setDialog] = useState<OpenDialog | null>(null);
  // The Play press waiting for the dialog it opened, and whether that dialog set the name.
  const ending = useRef<{ end: DialogEnd; nameSet: boolean } | null>(null);
  const endDialog = useCallback(() => {
    const waiting = ending.current;
    ending.current = null;
    waiting?.end(waiting.nameSet);
  }, []);
  const current = useRef(accountId);
  current.current = accountId;
  const nameRef = useRef(displayName);
  nameRef.current = displayName;
  const statesRef = useRef(states);
  statesRef.current = states;

  const byGame = states.owner === accountId ? states.byGame : {};

  /** Reads a game's state for the account signed in now; stores it unless it is unknown. */
  const read = useCallback(async (gameId: string): Promise<ReadResult> => {
    const owner = current.current;
    if (!owner) return { kind: 'unknown' };
    let result: ReadResult;
    try {
      const reply = (await gameNameApi.state(gameId)) as { name: string | null; rules?: NameRules };
      result = reply.name === null ? { kind: 'unset', rules: reply.rules ?? null } : { kind: 'set', name: reply.name };
    } catch (e) {
      result = NOT_SERVED.has(gameNameFailure(e).code) ? { kind: 'none' } : { kind: 'unknown' };
    }
    if (owner !== current.current) return { kind: 'unknown' };
    if (result.kind !== 'unknown') {
      const stored = result;
      setStates((s) => ({ owner, byGame: { ...(s.owner === owner ? s.byGame : {}), [gameId]: stored } }));
    }
    return result;
  }, []);

  const open = useCallback(
    (gameId: string, rules: NameRules | null, end?: DialogEnd) => {
      const owner = current.current;
      // At most one dialog: one that another opens in its place ends without a name.
      endDialog();
      if (!owner) {
        end?.(false);
        return;
      }
      if (end) ending.current = { end, nameSet: false };
      setDialog({ owner, gameId, rules, suggestion: suggestGameName(nameRef.current, usableRules(rules)) });
    },
    [endDialog],
  );

  // A dialog of an account that is no longer signed in is gone: its Play press does not go on.
  useEffect(() => {
    if (dialog && dialog.owner !== accountId) endDialog();
  }, [accountId, dialog, endDialog]);

  // Once per account and game in a run: the state of every library game that asks for a name.
  const checked = useRef(new Set<string>());
  const libraryGames = library.entries.map((e) => e.gameId).join(',');
  useEffect(() => {
    if (!accountId || library.status !== 'ready') return;
    for (const gameId of libraryGames.split(',')) {
      if (!gameId || !takesPartInNaming(gameId)) continue;
      const key = `${accountId}\u0000${gameId}`;
      if (checked.current.has(key)) continue;
      checked.current.add(key);
      void read(gameId);
    }
  }, [accountId, library.status, libraryGames, read]);

  const value = useMemo<GameNameValue>(
    () => ({
      pending: (gameId) => byGame[gameId]?.kind === 'unset',
      afterAdd: async (gameId) => {
        if (!takesPartInNaming(gameId)) return 'none';
        const state = await read(gameId);
        if (state.kind === 'unset') {
          open(gameId, state.rules);
          return 'step';
        }
        return state.kind === 'set' ? 'skipped' : 'none';
      },
      // A name chosen in the dialog that Play opened lets that press go on to start the game.
      guardPlay: async (gameId) => {
        if (!takesPartInNaming(gameId)) return true;
        const state = await read(gameId);
        if (state.kind !== 'unset') return true;
        return new Promise<boolean>((resolve) => open(gameId, state.rules, resolve));
      },
      openStep: async (gameId) => {
        const stored = statesRef.current.owner === current.current ? statesRef.current.byGame[gameId] : undefined;
        if (stored?.kind === 'unset') {
          open(gameId, stored.rules);
          return;
        }
        const state = await read(gameId);
        if (state.kind === 'unset') open(gameId, state.rules);
      },
    }),
    [byGame, open, read],
  );

  const shown = dialog && dialog.owner === accountId ? dialog : null;
  return (
    <GameNameContext.Provider value={value}>
      {children}
      {shown && (
        <GameNameDialog
          key={`${shown.owner}:${shown.gameId}`}
          gameId={shown.gameId}
          rules={shown.rules}
          suggestion={shown.suggestion}
          onDone={(name) => {
            const owner = shown.owner;
            setStates((s) => ({ owner, byGame: { ...(s.owner === owner ? s.byGame : {}), [shown.gameId]: { kind: 'set', name } } }));
            if (ending.current) ending.current.nameSet = true;
          }}
          onClose={() => {
            setDialog(null);
            endDialog();
          }}
        />
      )}
    </GameNameContext.Provider>
  );
}

/** "Name pending" on a game's cover while its name is unset. */
export function GameNamePendingBadge({ gameId }: { gameId: string }) {
  const { t } = useI18n();
  if (!useGameName().pending(gameId)) return null;
  return <span className="chip warn game-name-pending">{t('gamename.pending')}</span>;
}

/** Beside the Play button: the name to choose before the game can be played. */
export function GameNamePlayNote({ gameId }: { gameId: string }) {
  const { t } = useI18n();
  const names = useGameName();
  if (!names.pending(gameId)) return null;
  const gameName = t(catalogEntry(gameId)?.nameKey ?? 'library.gameTitle');
  return (
    <p className="note game-name-note">
      {t('gamename.playBlocked', { gameName })}{' '}
      <button type="button" className="link-button" onClick={() => void names.openStep(gameId)}>
        {t('gamename.choose')}
      </button>
    </p>
  );
}
