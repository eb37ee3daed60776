import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { FakeBridge } from '../../test/fakeBridge';
import { firstRunFlag } from '../../shared/api';
import { AuthProvider } from '../auth/AuthProvider';
import { GameNameProvider } from '../gamename/GameNameProvider';
import { GameStatesProvider } from '../providers/GameStatesProvider';
import { PolicyProvider } from '../providers/PolicyProvider';
import { PlaySlotProvider } from '../play/PlaySlot';
import { SocialProvider } from '../social/SocialProvider';
import { AppShell } from '../shell/AppShell';
import { favorites, FAVORITES_KEY } from './favorites';

// The game is played on Windows; the cards' Play buttons read the platform.
beforeAll(() => Object.defineProperty(navigator, 'platform', { value: 'Win32', configurable: true }));

let nextAccount = 0;
afterEach(() => {
  localStorage.removeItem(FAVORITES_KEY);
  favorites.reload();
});

// The signed-in shell opened on the library; each mount is a new account, so the library is read afresh.
async function openLibrary(list: () => unknown, more: (b: FakeBridge) => void = () => undefined) {
  const bridge = new FakeBridge()
    .on('qlmid_restore', () => ({ account: { accountId: `lib-${++nextAccount}`, displayName: 'wren' }, restrictions: [] }))
    .on('library_list', list)
    .on('get_install_status', () => ({ located: true, serverKind: 'official' }))
    .onAny(() => null);
  more(bridge);
  bridge.install();
  firstRunFlag.set(true);
  render(
    <AuthProvider>
      <PolicyProvider>
        <GameStatesProvider>
          <SocialProvider>
            <GameNameProvider>
              <PlaySlotProvider>
                <AppShell />
              </PlaySlotProvider>
            </GameNameProvider>
          </SocialProvider>
        </GameStatesProvider>
      </PolicyProvider>
    </AuthProvider>,
  );
  await act(async () => undefined);
  return bridge;
}

const GRAVEWIND_ENTRY = { gameId: 'gravewind', addedAt: '2026-03-01T10:00:00Z', status: 'unlinked' };

describe('the library page', () => {
  it('shows only catalog games, counts them in the tabs and keeps the counts while searching', async () => {
    await openLibrary(() => [GRAVEWIND_ENTRY, { gameId: 'ghost-game', addedAt: '2026-03-01T10:00:00Z', status: 'linked' }]);
    const grid = await screen.findByRole('list', { name: 'Games in your library' });
    expect(within(grid).getAllByRole('listitem')).toHaveLength(1);
    expect(screen.getByRole('button', { name: 'Open the Gravewind page' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'All (1)' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Favorites (0)' })).toBeTruthy();

    fireEvent.click(screen.getByRole('button', { name: 'Add Gravewind to favorites' }));
    expect(screen.getByRole('button', { name: 'Favorites (1)' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Favorites (1)' }));
    fireEvent.change(screen.getByRole('searchbox', { name: 'Search the library…' }), { target: { value: 'zzz' } });
    expect(screen.getByText('No games match this filter.')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'All (1)' })).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Favorites (1)' })).toBeTruthy();
    expect(JSON.parse(localStorage.getItem(FAVORITES_KEY) ?? '[]')).toEqual(['gravewind']);
  });

  it('removing the last game after confirming shows the empty state', async () => {
    const bridge = await openLibrary(() => [GRAVEWIND_ENTRY], (b) => b.on('library_remove', () => null));
    fireEvent.click(await screen.findByRole('button', { name: 'Remove Gravewind from your library' }));
    const ask = screen.getByRole('alertdialog', { name: 'Remove Gravewind from your library?' });
    fireEvent.click(within(ask).getByRole('button', { name: 'Remove' }));
    await screen.findByRole('heading', { name: 'Your library is empty' });
    expect(bridge.calls.filter((c) => c.cmd === 'library_remove')).toEqual([{ cmd: 'library_remove', args: { gameId: 'gravewind' } }]);
    expect(screen.queryByText('Your library could not be loaded right now. Try again in a moment.')).toBeNull();
  });

  it('asks for the runtime with the policy channel once the settings dialog changed something', async () => {
    let runtime: () => unknown = () => {
      throw 'CORE_GRAVEWIND_MODULE_PENDING';
    };
    const bridge = await openLibrary(
      () => [GRAVEWIND_ENTRY],
      (b) =>
        b
          .on('game_states', () => [{ gameId: 'gravewind', installed: true, running: false, update: null }])
          .on('native_get_policy', () => ({ channel: 'beta' }))
          .on('check_runtime_update', () => runtime())
          .on('game_update_verify', () => 'verified')
          .on('gravewind_graphics_settings', () => new Promise(() => undefined)),
    );
    fireEvent.click(await screen.findByRole('button', { name: 'Open the Gravewind page' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Open Gravewind settings' }));
    const verify = async () => {
      fireEvent.click(await screen.findByRole('button', { name: 'Verify runtime' }));
      await screen.findByText('Runtime files match the signed release.');
    };
    expect(bridge.calls.filter((c) => c.cmd === 'check_runtime_update')).toHaveLength(0);
    await verify();
    await waitFor(() => expect(bridge.calls.filter((c) => c.cmd === 'check_runtime_update').map((c) => c.args)).toEqual([{ channel: 'beta' }]));
    // A failed check keeps the last status; a status with an update shows it on the library card.
    runtime = () => ({ available: true, version: '2.0.0' });
    await verify();
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    fireEvent.click(screen.getByRole('button', { name: /Back to the library/ }));
    const grid = await screen.findByRole('list', { name: 'Games in your library' });
    await waitFor(() => expect(within(grid).getByText('Update available')).toBeTruthy());
  });

  it('while the install runs the card says so; once it ends the card follows the game states', async () => {
    const job = { state: 'running', mode: 'install', gameDir: '/games/Gravewind', phase: 'downloading', downloadDone: 1, downloadTotal: 10, hashDone: 0, hashTotal: 0, speed: 0, etaSeconds: null, round: 0, cdn: 'modules.example', error: null };
    const space = { gameDir: '/games/Gravewind', freeBytes: 40, requiredBytes: 10, enoughSpace: true, hasGame: false };
    const bridge = await openLibrary(
      () => [GRAVEWIND_ENTRY],
      (b) =>
        b
          .on('game_states', () => [{ gameId: 'gravewind', installed: false, running: false, update: null }])
          .on('game_install_overview', () => ({ installBytes: 10, downloadBytes: 10, defaultFolder: space, pending: null, job })),
    );
    const grid = await screen.findByRole('list', { name: 'Games in your library' });
    await waitFor(() => expect(within(grid).getByText('Installing…')).toBeTruthy());
    expect(within(grid).queryByText('Not installed')).toBeNull();
    // The job ended without installing: the card is not installed again.
    bridge.emit('game-install-progress', { ...job, state: 'failed', error: 'CORE_INSTALL_NETWORK' });
    await waitFor(() => expect(within(grid).getByText('Not installed')).toBeTruthy());
  });

  it('a paused install says so on the card, even after a restart, and its Play is not offered', async () => {
    const job = { state: 'paused', mode: 'install', gameDir: '/games/Gravewind', phase: 'downloading', downloadDone: 30, downloadTotal: 80, hashDone: 0, hashTotal: 0, speed: 0, etaSeconds: null, round: 0, cdn: 'modules.example', error: null };
    const space = { gameDir: '/games/Gravewind', freeBytes: 400, requiredBytes: 100, enoughSpace: true, hasGame: false };
    const pending = { gameDir: '/games/Gravewind', mode: 'install', downloadDone: 30, downloadTotal: 80 };
    // In this run (the paused job) and after a restart (only the record on disk).
    for (const overview of [{ pending: null, job }, { pending, job: null }]) {
      cleanup();
      await openLibrary(
        () => [GRAVEWIND_ENTRY],
        (b) =>
          b
            .on('game_adapters_status', () => [{ gameId: 'gravewind', enabled: true }])
            .on('game_states', () => [{ gameId: 'gravewind', installed: false, running: false, update: null }])
            .on('game_install_overview', () => ({ installBytes: 80, downloadBytes: 80, defaultFolder: space, ...overview })),
      );
      const grid = await screen.findByRole('list', { name: 'Games in your library' });
      await waitFor(() => expect(within(grid).getByText('Installation paused')).toBeTruthy());
      expect(within(grid).queryByText('Not installed')).toBeNull();
      const play = within(grid).getByRole('button', { name: /^Play/ });
      expect((play as HTMLButtonElement).disabled).toBe(true);
      expect(within(grid).getByText('The installation is paused. Continue it to play.')).toBeTruthy();
    }
  });

  it('a selected local server without its own copy offers to locate it where Play is, and Play is not offered', async () => {
    let located = false;
    const status = () => ({ located, serverKind: 'local', serverId: 'lan', runtimeManaged: false, exePath: located ? '/lan/Gravewind/Morrow/Binaries/Win64/Gravewind-Win64-Shipping.exe' : null });
    const bridge = await openLibrary(
      () => [GRAVEWIND_ENTRY],
      (b) =>
        b
          .on('game_adapters_status', () => [{ gameId: 'gravewind', enabled: true }])
          .on('game_states', () => [{ gameId: 'gravewind', installed: located, running: false, update: null }])
          .on('get_install_status', status)
          .on('pick_install_path', () => {
            located = true;
            return status();
          }),
    );
    const grid = await screen.findByRole('list', { name: 'Games in your library' });
    await within(grid).findByText("Show the launcher where this server's copy of the game is on this computer.");
    const play = within(grid).getByRole('button', { name: /^Play/ }) as HTMLButtonElement;
    expect(play.disabled).toBe(true);
    fireEvent.click(within(grid).getByRole('button', { name: 'Locate game' }));
    await waitFor(() => expect(bridge.calls.some((c) => c.cmd === 'pick_install_path')).toBe(true));
    await waitFor(() => expect(within(grid).queryByText("Show the launcher where this server's copy of the game is on this computer.")).toBeNull());
    expect(bridge.calls.some((c) => c.cmd === 'game_play')).toBe(false);

    // A folder the pick refuses shows its text under the button.
    cleanup();
    located = false;
    await openLibrary(
      () => [GRAVEWIND_ENTRY],
      (b) =>
        b
          .on('game_adapters_status', () => [{ gameId: 'gravewind', enabled: true }])
          .on('game_states', () => [{ gameId: 'gravewind', installed: false, running: false, update: null }])
          .on('get_install_status', status)
          .on('pick_install_path', () => {
            throw 'CORE_INSTALL_FOLDER_IS_OFFICIAL';
          }),
    );
    const again = await screen.findByRole('list', { name: 'Games in your library' });
    fireEvent.click(await within(again).findByRole('button', { name: 'Locate game' }));
    expect((await within(again).findByRole('alert')).textContent).not.toBe('');
  });

  it('a list that failed shows the empty state with the error line', async () => {
    await openLibrary(() => {
      throw { code: 'SERVER_UNAVAILABLE', status: 503 };
    });
    await screen.findByText('Your library could not be loaded right now. Try again in a moment.');
    expect(screen.getByRole('heading', { name: 'Your library is empty' })).toBeTruthy();
  });
});
