import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AvailabilityChecker, CHECK_DELAY_MS, type AvailabilityHint } from './availabilityChecker';

interface Pending {
  name: string;
  resolve: (v: unknown) => void;
  reject: (e: unknown) => void;
}

// A checker whose service calls wait until the test answers them.
function setup(localProblem: (v: string) => boolean = () => false) {
  const calls: Pending[] = [];
  const hints: (AvailabilityHint | null)[] = [];
  const checker = new AvailabilityChecker(
    'gravewind',
    localProblem,
    (h) => hints.push(h),
    (_game, name) => new Promise((resolve, reject) => calls.push({ name, resolve, reject })),
  );
  return { checker, calls, hints, last: () => hints[hints.length - 1] };
}

const flush = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('availability while typing', () => {
  it('checks once, 400 ms after the last edit, and shows the answer', async () => {
    const { checker, calls, last } = setup();
    checker.edit('W');
    await vi.advanceTimersByTimeAsync(300);
    checker.edit('Wr');
    await vi.advanceTimersByTimeAsync(300);
    checker.edit('Wren');
    await vi.advanceTimersByTimeAsync(CHECK_DELAY_MS - 1);
    expect(calls).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(calls.map((c) => c.name)).toEqual(['Wren']);
    expect(last()).toEqual({ kind: 'checking' });
    calls[0]!.resolve({ available: false, reason: 'NAME_TAKEN' });
    await flush();
    expect(last()).toEqual({ kind: 'taken', reason: 'NAME_TAKEN' });
  });

  it('never checks an empty value or one with a local problem', async () => {
    const { checker, calls, last } = setup((v) => v.length < 3);
    checker.edit('ab');
    await vi.advanceTimersByTimeAsync(2000);
    checker.edit('');
    await vi.advanceTimersByTimeAsync(2000);
    expect(calls).toHaveLength(0);
    expect(last()).toBeNull();
  });

  it('keeps one check in flight, drops a stale answer and checks the newest value after it', async () => {
    const { checker, calls, hints, last } = setup();
    checker.edit('Rook');
    await vi.advanceTimersByTimeAsync(CHECK_DELAY_MS);
    checker.edit('Rook2');
    await vi.advanceTimersByTimeAsync(CHECK_DELAY_MS * 3);
    expect(calls.map((c) => c.name)).toEqual(['Rook']);
    calls[0]!.resolve({ available: true });
    await flush();
    expect(hints).not.toContainEqual({ kind: 'free' });
    await vi.advanceTimersByTimeAsync(0);
    expect(calls.map((c) => c.name)).toEqual(['Rook', 'Rook2']);
    calls[1]!.resolve({ available: true });
    await flush();
    expect(last()).toEqual({ kind: 'free' });
  });

  it('pauses for the service’s wait after too many requests, then checks again', async () => {
    const { checker, calls, last } = setup();
    checker.edit('Moth');
    await vi.advanceTimersByTimeAsync(CHECK_DELAY_MS);
    calls[0]!.reject({ code: 'RATE_LIMITED', status: 429, retryAfterSecs: 5 });
    await flush();
    expect(last()).toEqual({ kind: 'failed' });
    checker.edit('Moth1');
    await vi.advanceTimersByTimeAsync(4000);
    expect(calls).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1000);
    expect(calls.map((c) => c.name)).toEqual(['Moth', 'Moth1']);
  });

  it('shows nothing once stopped', async () => {
    const { checker, calls, hints } = setup();
    checker.edit('Lyra');
    await vi.advanceTimersByTimeAsync(CHECK_DELAY_MS);
    const shown = hints.length;
    checker.stop();
    calls[0]!.resolve({ available: true });
    await flush();
    checker.edit('Lyra2');
    await vi.advanceTimersByTimeAsync(CHECK_DELAY_MS * 2);
    expect(hints).toHaveLength(shown);
    expect(calls).toHaveLength(1);
  });
});
