import { describe, expect, it, vi } from 'vitest';
import { FakeBridge } from '../../test/fakeBridge';
import { PayCallError, SocialCallError, GameNameCallError, type CallFailure } from './callFailure';
import { downloadsApi, downloadsViewStore } from './downloadsApi';
import { subscribe, readCaptchaPayload } from './events';
import { firstRunFlag, startFirstRunDetection } from './firstRun';
import { gameNameApi } from './gameNameApi';
import { gameUpdateViewStore } from './gameUpdateView';
import { libraryApi, LibraryStore } from './libraryApi';
import { payApi } from './payApi';
import { socialApi } from './socialApi';
import { systemLanguages } from './systemLanguages';
import { call, NOT_HOSTED } from './call';

const tick = () => new Promise((r) => setTimeout(r, 0));

function deferred<T = unknown>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

async function failureOf(p: Promise<unknown>): Promise<{ name: string; message: string; failure: CallFailure }> {
  try {
    await p;
  } catch (e) {
    return e as { name: string; message: string; failure: CallFailure };
  }
  throw new Error('expected a failure');
}

describe('the call', () => {
  it('rejects when the page is not hosted and passes the core failure through unchanged', async () => {
    await expect(call('qlmid_session')).rejects.toBe(NOT_HOSTED);
    const record = { code: 'AUTH_UNAUTHORIZED', status: 401 };
    new FakeBridge().on('qlmid_session', () => { throw record; }).install();
    await expect(call('qlmid_session')).rejects.toBe(record);
  });
});

describe('failure wrappers', () => {
  const cases: Array<[string, () => Promise<unknown>, unknown, string, CallFailure]> = [
    ['social coded text', () => socialApi.friends(), 'CORE_AUTH_SESSION_EXPIRED', 'SocialCallError', { code: 'UNKNOWN', status: 0 }],
    ['social record', () => socialApi.block('p1'), { code: 'RATE_LIMITED', status: 429, retryAfterSecs: 5, inviteStatus: 'expired', extra: 1 }, 'SocialCallError', { code: 'RATE_LIMITED', status: 429, retryAfterSecs: 5, inviteStatus: 'expired' }],
    ['social array', () => socialApi.block('p1'), [{ code: 'X', status: 1 }], 'SocialCallError', { code: 'UNKNOWN', status: 0 }],
    ['name record with rule', () => gameNameApi.claim('gravewind', 'n'), { code: 'NAME_INVALID', status: 422, rule: 'charset', retryAfterSecs: 'soon' }, 'GameNameCallError', { code: 'NAME_INVALID', status: 422, rule: 'charset' }],
    ['name status not a number', () => gameNameApi.state('gravewind'), { code: 'X', status: '500' }, 'GameNameCallError', { code: 'UNKNOWN', status: 0 }],
    ['pay lower-case code keeps status', () => payApi.wallet(), { code: 'bad_code', status: 409, details: { usedCredits: -1, capCredits: 5, state: 'done' } }, 'PayCallError', { code: 'PAY_UNKNOWN', status: 409, details: { capCredits: 5 } }],
    ['pay details all dropped', () => payApi.wallet(), { code: 'PAY_CAP', status: 409, retryAfterSecs: 1.5, details: { open: 2.5 } }, 'PayCallError', { code: 'PAY_CAP', status: 409 }],
    ['pay record with state', () => payApi.wallet(), { code: 'PAY_HELD', status: 409, retryAfterSecs: 3, details: { state: 'held', max: 3 } }, 'PayCallError', { code: 'PAY_HELD', status: 409, retryAfterSecs: 3, details: { max: 3, state: 'held' } }],
    ['pay coded text', () => payApi.wallet(), 'CORE_APP_EXIT_TASK', 'PayCallError', { code: 'PAY_UNKNOWN', status: 0 }],
    ['pay code too long', () => payApi.wallet(), { code: 'A'.repeat(65), status: 500 }, 'PayCallError', { code: 'PAY_UNKNOWN', status: 500 }],
  ];
  it.each(cases)('%s', async (_label, run, rejection, name, failure) => {
    new FakeBridge().onAny(() => { throw rejection; }).install();
    const e = await failureOf(run());
    expect(e.name).toBe(name);
    expect(e.failure).toEqual(failure);
    expect(e.message).toMatch(new RegExp(`call failed: ${failure.code}$`));
  });

  it('turns a reply of the wrong shape into the bad-reply failure', async () => {
    new FakeBridge()
      .on('native_social_friends', () => ({ items: [{ playerId: 'p', displayName: 'x'.repeat(65), state: 'online' }], complete: true }))
      .on('native_gamename_availability', () => ({ available: true, reason: 'NAME_TAKEN' }))
      .on('pay_usdt_unlink', () => ({}))
      .install();
    expect((await failureOf(socialApi.friends())).failure).toEqual({ code: 'INVALID_RESPONSE', status: 0 });
    expect(await failureOf(gameNameApi.availability('gravewind', 'a'))).toBeInstanceOf(GameNameCallError);
    const pay = await failureOf(payApi.usdtUnlink());
    expect(pay).toBeInstanceOf(PayCallError);
    expect(pay.failure).toEqual({ code: 'PAY_BAD_RESPONSE', status: 0 });
  });

  it('passes good replies on with their extra fields and transforms the wallet calls', async () => {
    const wallet = { address: 'T' + '1'.repeat(33), linkedAt: '2026-01-01' };
    new FakeBridge()
      .on('native_social_settings', () => ({ presenceVisibility: 'hidden', extra: 'kept' }))
      .on('native_social_remove_friend', () => 'anything')
      .on('pay_usdt_wallet', () => ({ wallet }))
      .on('pay_usdt_unlink', () => null)
      .install();
    expect(await socialApi.settings()).toEqual({ presenceVisibility: 'hidden', extra: 'kept' });
    expect(await socialApi.removeFriend('p')).toBe('anything');
    expect(await payApi.usdtWallet()).toEqual(wallet);
    await expect(payApi.usdtUnlink()).resolves.toBeUndefined();
  });

  it('module session retry swallows its failure', async () => {
    new FakeBridge().onAny(() => { throw 'CORE_MODULE_UNAVAILABLE'; }).install();
    await expect(socialApi.retrySession()).resolves.toBeUndefined();
    expect(await failureOf(socialApi.friends())).toBeInstanceOf(SocialCallError);
  });
});

describe('view stores', () => {
  it('drops a downloads view that answers after a later queue change', async () => {
    const view = deferred();
    const bridge = new FakeBridge()
      .on('downloads_view', () => view.promise)
      .on('downloads_pause', () => ({ paused: true }))
      .install();
    downloadsViewStore.refresh();
    await downloadsApi.pause('base');
    view.resolve({ paused: false });
    await tick();
    expect(downloadsViewStore.current).toEqual({ paused: true });
    expect(bridge.calls.map((c) => c.cmd)).toEqual(['downloads_view', 'downloads_pause']);
  });

  it('rounds the move index down and never below zero', async () => {
    const bridge = new FakeBridge().onAny(() => ({})).install();
    await downloadsApi.move('a', -3.7);
    await downloadsApi.move('a', 2.9);
    expect(bridge.calls.map((c) => c.args)).toEqual([{ itemId: 'a', index: 0 }, { itemId: 'a', index: 2 }]);
  });

  it('coalesces refreshes during a call into one follow-up and stores a null view as loaded', async () => {
    const answers = [deferred(), deferred()];
    let n = 0;
    const bridge = new FakeBridge().on('game_update_view', () => answers[n++]!.promise).install();
    const seen = vi.fn();
    const stop = gameUpdateViewStore.subscribe(seen);
    gameUpdateViewStore.refresh();
    gameUpdateViewStore.refresh();
    gameUpdateViewStore.refresh();
    gameUpdateViewStore.refresh();
    expect(bridge.calls).toHaveLength(1);
    answers[0]!.resolve(null);
    await tick();
    expect(gameUpdateViewStore.loaded).toBe(true);
    expect(gameUpdateViewStore.current).toBeNull();
    expect(bridge.calls).toHaveLength(2);
    expect(bridge.calls[1]!.args).toEqual({ gameId: 'gravewind' });
    answers[1]!.reject('CORE_GAME_UPDATE_FAILED');
    await tick();
    expect(bridge.calls).toHaveLength(2);
    expect(seen).toHaveBeenCalledTimes(1);
    stop();
  });
});

describe('library', () => {
  it('normalises the list and drops what is not a catalog game', async () => {
    const bridge = new FakeBridge()
      .on('library_list', () => [
        { gameId: 'gravewind', addedAt: 7, choice: 'maybe', status: 'pending' },
        { gameId: 'elsewhere', status: 'linked' },
        'junk',
      ])
      .install();
    expect(await libraryApi.list()).toEqual([{ gameId: 'gravewind', addedAt: '', status: 'unlinked' }]);
    bridge.on('library_list', () => ({ gameId: 'gravewind' }));
    expect(await libraryApi.list()).toEqual([]);
  });

  it('shares one load per owner and ignores answers for a previous owner', async () => {
    const first = deferred();
    let calls = 0;
    new FakeBridge()
      .on('library_list', () => {
        calls++;
        return calls === 1 ? first.promise : [{ gameId: 'gravewind', status: 'linked', addedAt: 'now' }];
      })
      .install();
    const store = new LibraryStore();
    const a = store.load('acc-a');
    expect(store.load('acc-a')).toBe(a);
    await store.load('acc-b');
    first.resolve([]);
    await a;
    expect(store.snapshot('acc-b')).toEqual({ status: 'ready', entries: [{ gameId: 'gravewind', addedAt: 'now', status: 'linked' }] });
    expect(store.snapshot('acc-a')).toEqual({ status: 'loading', entries: [] });
  });

  it('keeps a game added while an older list read ran, and drops one removed meanwhile', async () => {
    const list = deferred();
    const held = { gameId: 'held', status: 'unlinked', addedAt: 'earlier' };
    new FakeBridge()
      .on('library_list', () => list.promise)
      .on('library_add', (a) => ({ gameId: (a as { gameId: string }).gameId, status: 'unlinked', addedAt: 'now' }))
      .on('library_remove', () => null)
      .install();
    const store = new LibraryStore();
    const read = store.load('acc-a');
    await store.add('acc-a', 'gravewind', null);
    await store.remove('acc-a', 'held');
    // The list was read before both changes: it still holds the removed game and not the added one.
    list.resolve([held]);
    await read;
    expect(store.snapshot('acc-a')).toEqual({ status: 'ready', entries: [{ gameId: 'gravewind', status: 'unlinked', addedAt: 'now' }] });
  });
});

describe('events and first run', () => {
  it('ends a subscription that was stopped before its confirmation arrived', async () => {
    const bridge = new FakeBridge().install();
    const seen = vi.fn();
    const stop = subscribe('game-run-changed', seen);
    stop();
    await tick();
    expect(bridge.listenerCount('game-run-changed')).toBe(0);
    const stop2 = subscribe('game-run-changed', seen);
    await tick();
    bridge.emit('game-run-changed', null);
    expect(seen).toHaveBeenCalledTimes(1);
    stop2();
    expect(bridge.listenerCount('game-run-changed')).toBe(0);
  });

  it('reads the captcha flags only when they are exactly true', () => {
    expect(readCaptchaPayload({ waiting: 'true', everyRequest: true })).toEqual({ waiting: false, everyRequest: true });
    expect(readCaptchaPayload(null)).toEqual({ waiting: false, everyRequest: false });
  });

  it('sets the first-run flag only for the launcher game, from the answer or the event', async () => {
    firstRunFlag.set(false);
    const bridge = new FakeBridge().on('first_run_take', () => 'othergame').install();
    const stop = startFirstRunDetection();
    await tick();
    expect(firstRunFlag.get()).toBe(false);
    bridge.emit('first-run', 'gravewind');
    expect(firstRunFlag.get()).toBe(true);
    stop();
    expect(bridge.listenerCount('first-run')).toBe(0);
    firstRunFlag.set(false);
  });
});

describe('system languages', () => {
  it('keeps at most eight well-formed tags', async () => {
    const tags = ['pt-PT', 'en_US', 'x', 'de-DE', 'fr', 'it', 'es', 'pl', 'ru', 'ja', 'ko', 'zh'];
    new FakeBridge().on('native_system_languages', () => tags).install();
    expect(await systemLanguages()).toEqual(['pt-PT', 'de-DE', 'fr', 'it', 'es', 'pl', 'ru', 'ja']);
  });

  it('gives an empty list when the answer comes after 800 ms', async () => {
    vi.useFakeTimers();
    try {
      const late = deferred();
      new FakeBridge().on('native_system_languages', () => late.promise).install();
      const result = systemLanguages();
      await vi.advanceTimersByTimeAsync(800);
      late.resolve(['de']);
      expect(await result).toEqual([]);
    } finally {
      vi.useRealTimers();
    }
  });
});
