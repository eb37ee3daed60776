import { describe, expect, it, vi } from 'vitest';
import { FakeBridge } from '../../test/fakeBridge';
import { normaliseUiPrefs, UiPrefsStore, UI_PREFS_KEY, zoomHandOver } from './uiPrefs';
import { effectiveAutoUpdate, normaliseUpdatePrefs, UpdatePrefsStore, UPDATE_PREFS_KEY } from './updatePrefs';
import { cyrb53, displayNamePromptKey, launcherUpdateSeen, LAUNCHER_UPDATE_SEEN_KEY } from './markers';

describe('interface preferences', () => {
  it.each([
    [undefined, { sidebar: 'auto', motion: 'full', scale: 0.85 }],
    [{ scale: 0.9 }, { sidebar: 'auto', motion: 'full', scale: 0.85 }],
    [{ sidebar: 'compact', motion: 'reduced', scale: 1 }, { sidebar: 'compact', motion: 'reduced', scale: 1 }],
    [{ sidebar: 'wide', motion: 'none', scale: '1' }, { sidebar: 'auto', motion: 'full', scale: 0.85 }],
    [[0.92], { sidebar: 'auto', motion: 'full', scale: 0.85 }],
  ])('%j reads as %j', (raw, value) => expect(normaliseUiPrefs(raw)).toEqual(value));

  it('reads text that is not JSON as the defaults and sets the motion attribute at once', () => {
    localStorage.setItem(UI_PREFS_KEY, '{nope');
    const store = new UiPrefsStore();
    expect(store.get()).toEqual({ sidebar: 'auto', motion: 'full', scale: 0.85 });
    store.update({ motion: 'reduced' });
    expect(document.documentElement.dataset.motion).toBe('reduced');
    expect(JSON.parse(localStorage.getItem(UI_PREFS_KEY)!)).toEqual({ sidebar: 'auto', motion: 'reduced', scale: 0.85 });
  });

  it('zooms only when the scale changes, and stores before the core answers', async () => {
    const pending: Array<() => void> = [];
    const bridge = new FakeBridge().on('window_set_zoom', () => new Promise<void>((r) => pending.push(r))).install();
    localStorage.setItem(UI_PREFS_KEY, JSON.stringify({ scale: 0.92 }));
    const store = new UiPrefsStore();
    store.update({ scale: 0.92 });
    expect(bridge.calls).toHaveLength(0);
    store.update({ scale: 1 });
    expect(bridge.calls).toEqual([{ cmd: 'window_set_zoom', args: { scale: 1 } }]);
    expect(JSON.parse(localStorage.getItem(UI_PREFS_KEY)!).scale).toBe(1);
  });

  it('gives up waiting for the zoom after 400 ms and ignores failures', async () => {
    vi.useFakeTimers();
    try {
      new FakeBridge().on('window_set_zoom', () => new Promise(() => undefined)).install();
      let done = false;
      void zoomHandOver(1).then(() => (done = true));
      await vi.advanceTimersByTimeAsync(399);
      expect(done).toBe(false);
      await vi.advanceTimersByTimeAsync(1);
      expect(done).toBe(true);
      new FakeBridge().on('window_set_zoom', () => { throw 'CORE_X'; }).install();
      await expect(zoomHandOver(1)).resolves.toBeUndefined();
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('download preferences', () => {
  it('normalises member by member', () => {
    expect(normaliseUpdatePrefs({ speedLimitMbps: 3, perGame: { gravewind: 'off', other: 'on' }, gamesAutoUpdate: 0 })).toEqual({
      launcherAutoUpdate: true,
      gamesAutoUpdate: true,
      perGame: { gravewind: 'off' },
      speedLimitMbps: 0,
      backgroundDownloads: true,
    });
    expect(normaliseUpdatePrefs('x').speedLimitMbps).toBe(0);
    expect(normaliseUpdatePrefs({ speedLimitMbps: 25, backgroundDownloads: false })).toMatchObject({ speedLimitMbps: 25, backgroundDownloads: false });
  });

  it('stores the inherit choice by removing the entry', () => {
    const store = new UpdatePrefsStore();
    store.update({ gamesAutoUpdate: false });
    store.setGame('gravewind', 'on');
    expect(effectiveAutoUpdate(store.get(), 'gravewind')).toBe(true);
    store.setGame('gravewind', 'inherit');
    expect(JSON.parse(localStorage.getItem(UPDATE_PREFS_KEY)!).perGame).toEqual({});
    expect(effectiveAutoUpdate(store.get(), 'gravewind')).toBe(false);
  });
});

describe('markers', () => {
  it('keeps the update-seen record only for the running version and a past time', () => {
    localStorage.setItem(LAUNCHER_UPDATE_SEEN_KEY, JSON.stringify({ runningVersion: '0.0.67', at: 5 }));
    expect(launcherUpdateSeen('0.0.68', 1000)).toEqual({ runningVersion: '0.0.68', at: 1000 });
    expect(launcherUpdateSeen('0.0.68', 2000)).toEqual({ runningVersion: '0.0.68', at: 1000 });
    localStorage.setItem(LAUNCHER_UPDATE_SEEN_KEY, JSON.stringify({ runningVersion: '0.0.68', at: 9999 }));
    expect(launcherUpdateSeen('0.0.68', 2000).at).toBe(2000);
  });

  it('derives the display-name prompt key from the account id', async () => {
    const key = await displayNamePromptKey('acc-1');
    expect(key).toMatch(/^qlm\.displayNamePrompt\.[0-9a-f]{32}$/);
    expect(await displayNamePromptKey('acc-1')).toBe(key);
    expect(cyrb53('a', 1)).not.toBe(cyrb53('a', 2));
    expect(cyrb53('acc-1', 1)).toBeLessThan(2 ** 53);
  });
});
