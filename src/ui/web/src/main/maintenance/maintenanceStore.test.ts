import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { MAINTENANCE_POLL_MS, MaintenanceStore } from './maintenanceStore';

const blocked = { status: 'ok', maintenance: { state: 'draining', playBlocked: true, startsAt: null, endsAt: null, expectedBackAt: null, reason: null }, stale: false };

/** A store over a read the test answers by hand, counting the reads that run at once. */
function storeWithReads() {
  const pending: Array<(answer: unknown) => void> = [];
  let running = 0;
  let most = 0;
  const store = new MaintenanceStore(
    () =>
      new Promise((resolve) => {
        running++;
        most = Math.max(most, running);
        pending.push((answer) => {
          running--;
          resolve(answer);
        });
      }),
  );
  return {
    store,
    reads: () => pending.length,
    answer: async (i: number, a: unknown) => {
      pending[i]!(a);
      await vi.advanceTimersByTimeAsync(0);
    },
    most: () => most,
  };
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('the maintenance store', () => {
  it('polls a game once for two watchers, every 15 s, and forgets it when both go', async () => {
    const s = storeWithReads();
    const stopA = s.store.watch('gravewind');
    const stopB = s.store.watch('gravewind');
    expect(s.reads()).toBe(1);
    await s.answer(0, blocked);
    expect(s.store.get().gravewind?.playBlocked).toBe(true);
    await vi.advanceTimersByTimeAsync(MAINTENANCE_POLL_MS);
    expect(s.reads()).toBe(2);
    await s.answer(1, blocked);
    stopA();
    await vi.advanceTimersByTimeAsync(MAINTENANCE_POLL_MS);
    expect(s.reads()).toBe(3);
    await s.answer(2, blocked);
    stopB();
    expect(s.store.get().gravewind).toBeNull();
    await vi.advanceTimersByTimeAsync(3 * MAINTENANCE_POLL_MS);
    expect(s.reads()).toBe(3);
  });

  it('runs one read of a game at a time: a tick and a new watch wait for the read that runs', async () => {
    const s = storeWithReads();
    const stop = s.store.watch('gravewind');
    // The read hangs past the next tick: the tick skips.
    await vi.advanceTimersByTimeAsync(MAINTENANCE_POLL_MS);
    expect(s.reads()).toBe(1);
    // Watched again while its read still runs: no second read starts.
    stop();
    const again = s.store.watch('gravewind');
    expect(s.reads()).toBe(1);
    await s.answer(0, blocked);
    // The late answer belongs to a game watched again, so it is kept.
    expect(s.store.get().gravewind?.playBlocked).toBe(true);
    await vi.advanceTimersByTimeAsync(MAINTENANCE_POLL_MS);
    expect(s.reads()).toBe(2);
    expect(s.most()).toBe(1);
    again();
  });

  it.each([
    ['a failed read', () => Promise.reject('CORE_MODULE_UNAVAILABLE')],
    ['a not-served answer', () => Promise.resolve({ status: 'notServed', maintenance: null, stale: false })],
  ])('clears the record after %s', async (_case, second) => {
    let n = 0;
    const store = new MaintenanceStore(() => (n++ === 0 ? Promise.resolve(blocked) : second()));
    const stop = store.watch('gravewind');
    await vi.advanceTimersByTimeAsync(0);
    expect(store.get().gravewind?.playBlocked).toBe(true);
    await vi.advanceTimersByTimeAsync(MAINTENANCE_POLL_MS);
    expect(store.get().gravewind).toBeNull();
    stop();
  });

  it('ignores games without a news module', () => {
    const s = storeWithReads();
    s.store.watch('not-a-catalog-game')();
    expect(s.reads()).toBe(0);
  });
});
