import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeBridge } from '../../test/fakeBridge';
import { updatePrefs } from '../prefs/updatePrefs';
import { GAME_STATES_REFRESH_EVENT, startGameUpdateWatcher, workVisible } from './gameUpdateWatcher';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('game update watcher', () => {
  it('polls fast only while work is visible and hands the preferences over once per change', async () => {
    let view: unknown = { enabled: true, button: 'play', paused: false, jobsFinished: 0 };
    const bridge = new FakeBridge()
      .on('game_update_view', () => view)
      .on('downloads_view', () => ({ active: null }))
      .onAny(() => null)
      .install();
    const refreshes: string[] = [];
    const onRefresh = () => refreshes.push('states');
    window.addEventListener(GAME_STATES_REFRESH_EVENT, onRefresh);
    const stop = startGameUpdateWatcher();
    await vi.advanceTimersByTimeAsync(0);
    const count = () => bridge.calls.filter((c) => c.cmd === 'game_update_view').length;
    expect(count()).toBe(1);
    await vi.advanceTimersByTimeAsync(4999);
    expect(count()).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(count()).toBe(2);
    view = { enabled: true, button: 'updating', paused: false, jobsFinished: 0 };
    await vi.advanceTimersByTimeAsync(5000);
    expect(count()).toBe(3);
    expect(refreshes).toEqual(['states']);
    await vi.advanceTimersByTimeAsync(1000);
    expect(count()).toBe(4);

    bridge.emit('game-update-changed', null);
    await vi.advanceTimersByTimeAsync(0);
    expect(count()).toBe(5);

    updatePrefs.update({ backgroundDownloads: false });
    updatePrefs.update({ speedLimitMbps: 10 });
    expect(bridge.calls.filter((c) => c.cmd === 'game_update_prefs').map((c) => c.args)).toEqual([
      { autoUpdate: true, speedLimitMbps: 0, dlss: false },
      { autoUpdate: true, speedLimitMbps: 10, dlss: false },
    ]);
    stop();
    window.removeEventListener(GAME_STATES_REFRESH_EVENT, onRefresh);
    updatePrefs.update({ speedLimitMbps: 0, backgroundDownloads: true });
  });

  it('reads the downloads view again at each step of the base install, and stops with the watcher', async () => {
    const bridge = new FakeBridge()
      .on('game_update_view', () => null)
      .on('downloads_view', () => ({ active: null }))
      .onAny(() => null)
      .install();
    const stop = startGameUpdateWatcher();
    await vi.advanceTimersByTimeAsync(0);
    const views = () => bridge.calls.filter((c) => c.cmd === 'downloads_view').length;
    expect(views()).toBe(1);
    bridge.emit('game-install-progress', { state: 'paused' });
    await vi.advanceTimersByTimeAsync(0);
    expect(views()).toBe(2);
    stop();
    bridge.emit('game-install-progress', { state: 'running' });
    await vi.advanceTimersByTimeAsync(0);
    expect(views()).toBe(2);
  });

  it.each([
    [{ enabled: true, job: { id: 1 } }, null, true],
    [{ enabled: false, button: 'updating' }, null, false],
    [null, { active: { state: 'installing' } }, true],
    [null, { active: { state: 'queued' } }, false],
  ])('work visible for %j and %j', (u, d, visible) => expect(workVisible(u, d)).toBe(visible));
});
