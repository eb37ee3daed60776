import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { beforeAll, describe, expect, it } from 'vitest';
import { firstRunFlag } from '../../shared/api';
import { FakeBridge } from '../../test/fakeBridge';

// A press here runs several calls and may change the page: a loaded machine gets its time.
const SLOW = { timeout: 8000 };
import { AuthProvider } from '../auth/AuthProvider';
import { GameNameProvider } from '../gamename/GameNameProvider';
import { PlaySlotProvider } from '../play/PlaySlot';
import { GameStatesProvider } from '../providers/GameStatesProvider';
import { AppShell } from '../shell/AppShell';
import { SocialProvider } from '../social/SocialProvider';

let nextAccount = 0;
// The web view reports a system the game runs on, so its Play buttons may be pressed.
beforeAll(() => Object.defineProperty(navigator, 'platform', { value: 'Win32', configurable: true }));
const ENTRY = { gameId: 'gravewind', addedAt: '2026-03-01T10:00:00Z', status: 'unlinked' };

interface Setup {
  library?: unknown[];
  installed?: boolean;
  name?: string | null;
}

// The signed-in shell, opened on its first page (the store), for a new account each time so the
// library is read afresh. The game's own answers follow `setup`; `more` adds or replaces any.
async function openShell({ library = [], installed = true, name = 'wren_iron' }: Setup, more: (b: FakeBridge) => void = () => undefined) {
  // The service's library: an added game is in the next list too.
  const held = [...library];
  const bridge = new FakeBridge()
    .on('qlmid_restore', () => ({ account: { accountId: `store-${++nextAccount}`, displayName: 'Wren Iron' }, restrictions: [] }))
    .on('library_list', () => held)
    .on('library_add', (a) => {
      const entry = { ...ENTRY, gameId: (a as { gameId: string }).gameId };
      held.push(entry);
      return entry;
    })
    .on('game_adapters_status', () => [{ gameId: 'gravewind', enabled: true }])
    .on('game_states', () => [{ gameId: 'gravewind', installed, running: false }])
    .on('get_install_status', () => ({ located: installed, serverKind: 'official' }))
    .on('native_gamename_state', () => ({ name, rules: { minLength: 3, maxLength: 16, charset: 'ascii-alphanumeric-underscore' } }))
    .on('native_gamename_availability', () => ({ available: true }))
    .on('native_gamename_claim', (a) => ({ name: (a as { name: string }).name }))
    .on('game_play', () => null)
    .onAny(() => null);
  more(bridge);
  bridge.install();
  firstRunFlag.set(false);
  render(
    <AuthProvider>
      <GameStatesProvider>
        <SocialProvider>
          <GameNameProvider>
            <PlaySlotProvider>
              <AppShell />
            </PlaySlotProvider>
          </GameNameProvider>
        </SocialProvider>
      </GameStatesProvider>
    </AuthProvider>,
  );
  await act(async () => undefined);
  return bridge;
}

const calls = (bridge: FakeBridge, cmd: string) => bridge.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
const heroPlay = async (where: HTMLElement = document.body) => {
  const button = await within(where).findByRole('button', { name: 'Play Gravewind' }, SLOW);
  await waitFor(() => expect((button as HTMLButtonElement).disabled).toBe(false), SLOW);
  return button;
};

describe('the store page', () => {
  it('opens on the catalog: the featured game, its card, a search that finds nothing, and the game page with its way back', async () => {
    await openShell({});
    const featured = await screen.findByRole('region', { name: 'Featured: Gravewind' }, SLOW);
    expect(within(featured).getByRole('heading', { name: 'Gravewind' })).toBeTruthy();
    expect(within(featured).getByText('Out now')).toBeTruthy();
    expect(screen.getByRole('heading', { name: 'Available now' })).toBeTruthy();
    expect(screen.queryByRole('heading', { name: 'Coming soon' })).toBeNull();

    const search = screen.getByRole('searchbox', { name: 'Search the Store…' });
    fireEvent.change(search, { target: { value: 'zzz' } });
    expect(screen.getByText('No games match your search.')).toBeTruthy();
    expect(screen.queryByRole('region', { name: 'Featured: Gravewind' })).toBeNull();
    fireEvent.change(search, { target: { value: 'GRAVE' } });

    fireEvent.click(screen.getByRole('button', { name: 'Open Gravewind in the Store' }));
    expect(await screen.findByRole('heading', { name: 'About the game' }, SLOW)).toBeTruthy();
    const platforms = screen.getByRole('table');
    expect(within(platforms).getByRole('row', { name: /Windows.*Supported/ })).toBeTruthy();
    expect(within(platforms).getByRole('row', { name: /macOS.*Not supported/ })).toBeTruthy();
    expect(screen.getByRole('region', { name: 'Your library' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: /Back to the Store/ }));
    expect(await screen.findByRole('region', { name: 'Featured: Gravewind' }, SLOW)).toBeTruthy();
  });

  it('the library panel adds the game without a choice and hands it to the name step without waiting for it', async () => {
    // The name service answers only when the test lets it.
    let answerName!: () => void;
    const named = new Promise<unknown>((resolve) => {
      answerName = () => resolve({ name: null, rules: { minLength: 3, maxLength: 16, charset: 'ascii-alphanumeric-underscore' } });
    });
    const bridge = await openShell({ name: null }, (b) => b.on('native_gamename_state', () => named));
    fireEvent.click(await screen.findByRole('button', { name: 'Game details' }, SLOW));
    const panel = await screen.findByRole('region', { name: 'Your library' }, SLOW);
    fireEvent.click(await within(panel).findByRole('button', { name: 'Add to library' }, SLOW));
    await within(panel).findByText('This game is in your library.', undefined, SLOW);
    expect(calls(bridge, 'library_add')).toEqual([{ gameId: 'gravewind', choice: null }]);
    // The add is over while the name step still waits for its answer: the way on is open.
    const onward = within(panel).getByRole('button', { name: 'Go to your library' }) as HTMLButtonElement;
    await waitFor(() => expect(onward.disabled).toBe(false), SLOW);
    expect(calls(bridge, 'native_gamename_state').length).toBeGreaterThan(0);
    expect(screen.queryByRole('dialog', { name: 'Name in Gravewind' })).toBeNull();
    // Then the name step asks, and the game is not started.
    answerName();
    expect(await screen.findByRole('dialog', { name: 'Name in Gravewind' }, SLOW)).toBeTruthy();
    expect(calls(bridge, 'game_play')).toEqual([]);
    expect(screen.getByText('In your library')).toBeTruthy();
    fireEvent.click(onward);
    await waitFor(() => expect(document.querySelector('[data-page="library"]')).not.toBeNull(), SLOW);
  });

  it('offers no add while the first list of the account is still being read', async () => {
    let answerList!: () => void;
    const listed = new Promise<unknown>((resolve) => {
      answerList = () => resolve([]);
    });
    await openShell({}, (b) => b.on('library_list', () => listed));
    fireEvent.click(await screen.findByRole('button', { name: 'Game details' }, SLOW));
    const panel = await screen.findByRole('region', { name: 'Your library' }, SLOW);
    expect(within(panel).queryByRole('button', { name: 'Add to library' })).toBeNull();
    answerList();
    expect(await within(panel).findByRole('button', { name: 'Add to library' }, SLOW)).toBeTruthy();
  });

  it.each([
    ['a linked account, whatever the choice', { choice: 'existing', status: 'linked' }, 'This game is in your library.', false],
    ['a new account not linked yet', { choice: 'new', status: 'unlinked' }, 'This game is in your library. A new account is created the first time you play.', false],
    ['an existing account not linked yet', { choice: 'existing', status: 'unlinked' }, /We saved that you already have an account here/, true],
  ])('the library panel for %s', async (_, entry, line, offersNew) => {
    await openShell({ library: [{ ...ENTRY, ...entry }] });
    fireEvent.click(await screen.findByRole('button', { name: 'Game details' }, SLOW));
    const panel = await screen.findByRole('region', { name: 'Your library' }, SLOW);
    expect(await within(panel).findByText(line, undefined, SLOW)).toBeTruthy();
    expect(within(panel).queryByRole('button', { name: 'Start a new account instead' }) !== null).toBe(offersNew);
    expect(within(panel).queryByRole('button', { name: 'Add to library' })).toBeNull();
  });

  it('a failed add shows its text in the panel and leaves the library as it was', async () => {
    await openShell({}, (b) =>
      b.on('library_add', () => {
        throw { code: 'AUTH_REAUTH_REQUIRED', status: 401 };
      }),
    );
    fireEvent.click(await screen.findByRole('button', { name: 'Game details' }, SLOW));
    const panel = await screen.findByRole('region', { name: 'Your library' }, SLOW);
    fireEvent.click(await within(panel).findByRole('button', { name: 'Add to library' }, SLOW));
    expect(await within(panel).findByText('Confirm it’s you first: open Account, confirm your identity, then try again.', undefined, SLOW)).toBeTruthy();
    expect(within(panel).getByRole('button', { name: 'Add to library' })).toBeTruthy();
  });

  it('Play on the hero card adds the game, then plays it', async () => {
    const bridge = await openShell({});
    fireEvent.click(await heroPlay(await screen.findByRole('region', { name: 'Featured: Gravewind' }, SLOW)));
    await waitFor(() => expect(calls(bridge, 'game_play')).toEqual([{ gameId: 'gravewind' }]), SLOW);
    expect(calls(bridge, 'library_add')).toEqual([{ gameId: 'gravewind', choice: null }]);
    const order = bridge.calls.map((c) => c.cmd).filter((c) => c === 'library_add' || c === 'game_play');
    expect(order).toEqual(['library_add', 'game_play']);
  });

  it('a failed add on the hero card is its note, and nothing is played', async () => {
    const bridge = await openShell({}, (b) =>
      b.on('library_add', () => {
        throw { code: 'NOT_FOUND', status: 404 };
      }),
    );
    fireEvent.click(await heroPlay(await screen.findByRole('region', { name: 'Featured: Gravewind' }, SLOW)));
    expect(await screen.findByText('This game can’t be added to your library yet.', undefined, SLOW)).toBeTruthy();
    expect(calls(bridge, 'game_play')).toEqual([]);
  });

  it('Play on a game that is not installed leads to the install panel, before any name is asked for', async () => {
    const bridge = await openShell({ installed: false, name: null });
    fireEvent.click(await heroPlay(await screen.findByRole('region', { name: 'Featured: Gravewind' }, SLOW)));
    // The library page opens with the install panel, which takes the focus.
    const install = await screen.findByRole('button', { name: 'Install game' }, SLOW);
    await waitFor(() => expect(document.activeElement?.contains(install)).toBe(true), SLOW);
    expect(document.querySelector('[data-page="library"]')).not.toBeNull();
    expect(screen.queryByRole('dialog', { name: 'Name in Gravewind' })).toBeNull();
    expect(calls(bridge, 'game_play')).toEqual([]);
    expect(calls(bridge, 'native_gamename_claim')).toEqual([]);
  });
});

describe('the name step before the first play', () => {
  it('a name confirmed in the dialog that Play opened starts the game without a second press', async () => {
    const bridge = await openShell({ library: [ENTRY], name: null });
    fireEvent.click(await screen.findByRole('button', { name: 'Library' }, SLOW));
    const cover = await screen.findByRole('list', { name: 'Games in your library' }, SLOW);
    fireEvent.click(await heroPlay(cover));
    const dialog = await screen.findByRole('dialog', { name: 'Name in Gravewind' }, SLOW);
    expect(calls(bridge, 'game_play')).toEqual([]);
    fireEvent.click(within(dialog).getByRole('button', { name: 'Confirm name' }));
    fireEvent.click(await within(dialog).findByRole('button', { name: 'Done' }, SLOW));
    await waitFor(() => expect(calls(bridge, 'game_play')).toEqual([{ gameId: 'gravewind' }]), SLOW);
    expect(calls(bridge, 'native_gamename_claim')).toEqual([{ gameId: 'gravewind', name: 'Wren_Iron' }]);
  });

  it('a dialog closed without a name does not start the game', async () => {
    const bridge = await openShell({ library: [ENTRY], name: null });
    fireEvent.click(await screen.findByRole('button', { name: 'Library' }, SLOW));
    fireEvent.click(await heroPlay(await screen.findByRole('list', { name: 'Games in your library' }, SLOW)));
    const dialog = await screen.findByRole('dialog', { name: 'Name in Gravewind' }, SLOW);
    fireEvent.click(within(dialog).getByRole('button', { name: 'Not now' }));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    await act(async () => undefined);
    expect(calls(bridge, 'game_play')).toEqual([]);
  });

  it('the empty library opens the store page', async () => {
    await openShell({});
    fireEvent.click(await screen.findByRole('button', { name: 'Library' }, SLOW));
    fireEvent.click(await screen.findByRole('button', { name: 'Go to the Store' }, SLOW));
    expect(await screen.findByRole('region', { name: 'Featured: Gravewind' }, SLOW)).toBeTruthy();
  });
});
