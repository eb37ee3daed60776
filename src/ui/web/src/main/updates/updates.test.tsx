import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { FakeBridge } from '../../test/fakeBridge';
import { launcherUpdateStore } from '../../shared/api';
import { updatePrefs } from '../../shared/prefs/updatePrefs';
import { LauncherAutoUpdateCard } from './LauncherAutoUpdateCard';
import { LauncherUpdateNotice, notesLine } from './LauncherUpdateNotice';
import { LAUNCHER_UPDATE_SEEN_KEY, launcherUpdateDeadline } from './updateDeadline';

const DAY = 86_400_000;
const update = { version: '0.1.0', currentVersion: '0.0.68', body: 'Faster start.\nSecond line' };

interface Core {
  hold?: () => unknown;
  lastFailure?: unknown;
  install?: () => unknown;
  version?: string | null;
}

function core({ hold = () => null, lastFailure = null, install = () => null, version = '0.0.68' }: Core = {}) {
  return new FakeBridge()
    .on('plugin:app|version', () => {
      if (version === null) throw new Error('no version');
      return version;
    })
    .on('launcher_update_hold_reason', hold)
    .on('launcher_update_last_failure', () => lastFailure)
    .on('launcher_install_update', install)
    .on('launcher_relaunch', () => null)
    .install();
}

const installs = (bridge: FakeBridge) => bridge.calls.filter((c) => c.cmd === 'launcher_install_update').length;

beforeEach(() => localStorage.clear());
afterEach(() => {
  launcherUpdateStore.set(null);
  updatePrefs.update({ launcherAutoUpdate: true });
  vi.useRealTimers();
});

describe('launcher update notice', () => {
  it('installs by itself when nothing holds it, and shows the first line of the notes until then', async () => {
    let finish: () => void = () => undefined;
    const bridge = core({ install: () => new Promise<null>((r) => (finish = () => r(null))) });
    launcherUpdateStore.set(update);
    render(<LauncherUpdateNotice />);
    expect(screen.getByText('Launcher 0.1.0 is ready')).toBeTruthy();
    expect(screen.getByText('Faster start.')).toBeTruthy();
    await waitFor(() => expect(installs(bridge)).toBe(1));
    expect(screen.getByText('Installing; the launcher restarts by itself.')).toBeTruthy();
    act(() => finish());
    await waitFor(() => expect(bridge.calls.some((c) => c.cmd === 'launcher_relaunch')).toBe(true));
  });

  it('waits while the game runs and installs once the hold is gone', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    let code: string | null = 'CORE_UPDATES_HOLD_GAME';
    const bridge = core({ hold: () => code });
    launcherUpdateStore.set({ ...update, body: null });
    render(<LauncherUpdateNotice />);
    const button = await screen.findByRole('button', { name: 'Waiting' });
    expect(button).toHaveProperty('disabled', true);
    expect(
      screen.getByText('Installs after you close the game: installing restarts the launcher, which closes the game.'),
    ).toBeTruthy();
    expect(installs(bridge)).toBe(0);
    code = null;
    await act(() => vi.advanceTimersByTimeAsync(5000));
    await waitFor(() => expect(installs(bridge)).toBe(1));
  });

  it('never repeats by itself an update that did not install; Retry does', async () => {
    const bridge = core({ lastFailure: '0.1.0' });
    launcherUpdateStore.set(update);
    render(<LauncherUpdateNotice />);
    expect(await screen.findByText('The last attempt to install this update did not finish. Try again.')).toBeTruthy();
    await new Promise((r) => setTimeout(r, 50));
    expect(installs(bridge)).toBe(0);
    await userEvent.click(screen.getByRole('button', { name: 'Retry' }));
    await waitFor(() => expect(installs(bridge)).toBe(1));
  });

  it('shows a failure with Retry, and a hold code from the install as the hold', async () => {
    let answer = 'CORE_APP_UPDATE_FAILED';
    const bridge = core({
      install: () => {
        throw answer;
      },
    });
    launcherUpdateStore.set(update);
    render(<LauncherUpdateNotice />);
    expect(await screen.findByText('The launcher update could not be installed. Try again later.')).toBeTruthy();
    await new Promise((r) => setTimeout(r, 50));
    expect(installs(bridge)).toBe(1);
    answer = 'CORE_UPDATES_HOLD_BUSY';
    await userEvent.click(screen.getByRole('button', { name: 'Retry' }));
    expect(await screen.findByText('Installs when the launcher is idle.')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Waiting' })).toHaveProperty('disabled', true);
  });

  it('postpones for 7 days from the first sight of the version when automatic updates are off', async () => {
    updatePrefs.update({ launcherAutoUpdate: false });
    const bridge = core();
    launcherUpdateStore.set(update);
    render(<LauncherUpdateNotice />);
    expect(
      await screen.findByText('Postponed by your setting. It installs by itself in 7 days, or now if you choose.'),
    ).toBeTruthy();
    await new Promise((r) => setTimeout(r, 50));
    expect(installs(bridge)).toBe(0);
    await userEvent.click(screen.getByRole('button', { name: 'Update now' }));
    await waitFor(() => expect(installs(bridge)).toBe(1));
  });

  it('installs by itself when the running version cannot be read', async () => {
    updatePrefs.update({ launcherAutoUpdate: false });
    const bridge = core({ version: null });
    launcherUpdateStore.set(update);
    render(<LauncherUpdateNotice />);
    await waitFor(() => expect(installs(bridge)).toBe(1));
  });
});

describe('postponement deadline', () => {
  it('counts from the first sight of each running version and never from the future', () => {
    const now = 1_000 * DAY;
    expect(launcherUpdateDeadline('1.0.0', true, now)).toBeNull();
    expect(JSON.parse(localStorage.getItem(LAUNCHER_UPDATE_SEEN_KEY)!)).toEqual({ runningVersion: '1.0.0', at: now });
    expect(launcherUpdateDeadline('1.0.0', false, now + 3 * DAY)).toBe(now + 7 * DAY);
    expect(launcherUpdateDeadline('1.1.0', false, now + 10 * DAY)).toBe(now + 17 * DAY);
    localStorage.setItem(LAUNCHER_UPDATE_SEEN_KEY, JSON.stringify({ runningVersion: '1.1.0', at: now + 99 * DAY }));
    expect(launcherUpdateDeadline('1.1.0', false, now + 11 * DAY)).toBe(now + 18 * DAY);
    localStorage.setItem(LAUNCHER_UPDATE_SEEN_KEY, '{');
    expect(launcherUpdateDeadline('1.1.0', false, now)).toBe(now + 7 * DAY);
  });

  it('keeps the first line of the notes, cut to 160 characters', () => {
    expect(notesLine('  One\nTwo')).toBe('One');
    expect(notesLine('x'.repeat(200))).toHaveLength(160);
    expect(notesLine(null)).toBeNull();
    expect(notesLine('\n')).toBeNull();
  });
});

describe('automatic-update switch', () => {
  it('writes the choice at once', async () => {
    new FakeBridge().onAny(() => null).install();
    render(<LauncherAutoUpdateCard />);
    expect(screen.getByText(/postpones an update for up to 7 days/)).toBeTruthy();
    await userEvent.click(screen.getByRole('switch', { name: 'Update the launcher automatically' }));
    expect(JSON.parse(localStorage.getItem('quillmor.downloads.v1')!).launcherAutoUpdate).toBe(false);
  });
});
