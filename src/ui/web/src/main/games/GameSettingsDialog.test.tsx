import { afterEach, describe, expect, it, vi } from 'vitest';
import { render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { FakeBridge } from '../../test/fakeBridge';
import { resetLanguagesForTest } from '../../shared/i18n/languageState';
import { GameSettingsDialog } from './GameSettingsDialog';
import { shortDigest } from './GameRuntimeSection';

afterEach(() => resetLanguagesForTest());

const located = {
  located: true,
  exePath: '/games/Gravewind/Morrow/Binaries/Win64/Gravewind-Win64-Shipping.exe',
  exeSha256: 'a'.repeat(12) + 'b'.repeat(40) + 'c'.repeat(12),
  error: null,
  targetChangelist: 647472,
  serverId: 'official',
  serverKind: 'official',
  runtimeManaged: true,
};

function open(status: () => unknown, more: (b: FakeBridge) => FakeBridge = (b) => b) {
  const bridge = more(
    new FakeBridge().on('get_install_status', status).on('gravewind_graphics_settings', () => new Promise(() => undefined)),
  )
    .onAny(() => null)
    .install();
  const onClose = vi.fn();
  const onChanged = vi.fn();
  render(<GameSettingsDialog name="Gravewind" onClose={onClose} onChanged={onChanged} />);
  return { bridge, onClose, onChanged };
}

const count = (bridge: FakeBridge, cmd: string) => bridge.calls.filter((c) => c.cmd === cmd).length;

describe('the game’s settings dialog', () => {
  it('shows the graphics card only while the game folder is located', async () => {
    const { bridge } = open(() => located);
    await screen.findByText('Reading the video settings…');
    // The card's read starts in its effect, which may run after the text is drawn.
    await waitFor(() => expect(bridge.calls.map((c) => c.cmd)).toContain('gravewind_graphics_settings'));
    // The dialog's parts share one read of the install status.
    expect(count(bridge, 'get_install_status')).toBe(1);
  });

  it('asks to install or locate the game when its folder is not located', async () => {
    const { bridge } = open(() => ({ located: false, serverKind: 'official' }));
    await screen.findByText('Install the game or locate its folder to change its settings.');
    expect(bridge.calls.map((c) => c.cmd)).not.toContain('gravewind_graphics_settings');
  });

  it.each([
    ['a failed read', () => Promise.reject('INTERNAL')],
    ['an unreadable answer', () => ({ located: 'yes' })],
  ])('ends the wait with an error after %s', async (_case, status) => {
    open(status);
    await screen.findByRole('alert');
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('closes by its close button and by a press outside it, not by a press inside', async () => {
    const { onClose } = open(() => located);
    await screen.findByText('Installation details');
    await userEvent.click(screen.getByRole('heading', { name: 'Gravewind settings' }));
    expect(onClose).not.toHaveBeenCalled();
    await userEvent.click(document.querySelector('.modal-scrim')!);
    expect(onClose).toHaveBeenCalledTimes(1);
    await userEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});

describe('the installation details and runtime', () => {
  it('shows the game folder, the digest and the target build, and verifies the runtime', async () => {
    let answer: (v: unknown) => void = () => undefined;
    const { bridge, onChanged } = open(
      () => located,
      (b) => b.on('game_update_verify', () => new Promise((r) => (answer = r))),
    );
    expect((await screen.findByTestId('game-folder')).textContent).toBe('/games/Gravewind');
    expect(screen.getByTestId('game-folder').getAttribute('title')).toBe(located.exePath);
    expect(screen.getByText(`${'a'.repeat(12)}…${'c'.repeat(12)}`)).toBeTruthy();
    expect(screen.getByText('Gravewind 1.14.7 · CL 647472')).toBeTruthy();
    expect(screen.getByText('Gravewind runtime')).toBeTruthy();
    await userEvent.click(screen.getByRole('button', { name: 'Verify runtime' }));
    // While the runtime is verified no other action of the dialog can start.
    await waitFor(() => expect((screen.getByRole('button', { name: 'Change folder' }) as HTMLButtonElement).disabled).toBe(true));
    expect((screen.getByRole('button', { name: 'Close' }) as HTMLButtonElement).disabled).toBe(false);
    answer('queued');
    expect(
      await screen.findByText('A file differs from the signed release. The repair starts when the other download finishes.'),
    ).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Change folder' }) as HTMLButtonElement).disabled).toBe(false);
    expect(bridge.calls.find((c) => c.cmd === 'game_update_verify')?.args).toEqual({ gameId: 'gravewind' });
    // The status is read again and the dialog's owner hears of the change.
    await waitFor(() => expect(count(bridge, 'get_install_status')).toBe(2));
    expect(onChanged).toHaveBeenCalledTimes(1);
  });

  it('tells its owner of a folder change and shows the status the pick answered', async () => {
    const moved = { ...located, exePath: '/elsewhere/GW/Morrow/Binaries/Win64/Gravewind-Win64-Shipping.exe' };
    let current: unknown = located;
    const { bridge, onChanged } = open(
      () => current,
      (b) => b.on('pick_install_path', () => (current = moved)),
    );
    await screen.findByTestId('game-folder');
    await userEvent.click(screen.getByRole('button', { name: 'Change folder' }));
    await waitFor(() => expect(screen.getByTestId('game-folder').textContent).toBe('/elsewhere/GW'));
    expect(bridge.calls.find((c) => c.cmd === 'pick_install_path')?.args).toMatchObject({ serverId: 'official' });
    expect(onChanged).toHaveBeenCalledTimes(1);
  });

  it('shows a thrown folder failure cleaned of its address', async () => {
    open(
      () => located,
      (b) =>
        b.on('pick_install_path', () => {
          throw new TypeError('Load failed: https://127.0.0.1:4242/__qlm/ipc/pick_install_path');
        }),
    );
    await screen.findByTestId('game-folder');
    await userEvent.click(screen.getByRole('button', { name: 'Change folder' }));
    expect((await screen.findByRole('alert')).textContent).toBe('Load failed: the update server');
  });

  it('says so for a server with its own runtime and for an unknown build', async () => {
    open(() => ({ ...located, runtimeManaged: false, targetChangelist: 1234, exeSha256: null, error: 'CORE_ABOUT_RUNTIME_OWN_FILES' }));
    expect(await screen.findByText('This server uses its own runtime files. The launcher does not check or update them.')).toBeTruthy();
    expect(screen.getByText('CL 1234')).toBeTruthy();
    expect(screen.getByTestId('exe-sha').textContent).toBe('Not available');
    expect(screen.getByText("This server's runtime files are its own, not the signed release.")).toBeTruthy();
    expect(screen.queryByRole('button', { name: /runtime/ })).toBeNull();
  });

  it('offers to locate the game of a local server', async () => {
    open(() => ({ located: false, serverKind: 'local', serverId: 'srv' }));
    expect(await screen.findByText('No installation selected')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Locate game' })).toBeTruthy();
    expect(shortDigest('abc')).toBe('abc');
  });
});
