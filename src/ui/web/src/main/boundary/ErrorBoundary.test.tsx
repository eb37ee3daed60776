import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeBridge } from '../../test/fakeBridge';
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { ErrorBoundary, errorKind, REPORT_SCREENS } from './ErrorBoundary';

let failing = true;
function Region() {
  if (failing) throw new TypeError('boom with a secret path');
  return <p>region ok</p>;
}

let bridge: FakeBridge;
const reports = () => bridge.calls.filter((c) => c.cmd === 'ui_report_error').map((c) => c.args);

beforeEach(() => {
  failing = true;
  bridge = new FakeBridge().onAny(() => null).install();
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('error kinds', () => {
  class Custom extends Error {
    override name = 'CustomError';
  }
  it.each([
    [new TypeError('x'), 'TypeError'],
    [new RangeError('x'), 'RangeError'],
    [new AggregateError([]), 'AggregateError'],
    [new Custom('x'), 'Error'],
    ['a thrown string', 'Error'],
    [{ name: 'TypeError' }, 'Error'],
    [undefined, 'Error'],
  ])('%o is reported as %s', (thrown, kind) => expect(errorKind(thrown)).toBe(kind));
});

describe('the error boundary', () => {
  it('reports the scope and kind only, shows the card, and mounts the region afresh on retry', async () => {
    render(
      <ErrorBoundary scope="library">
        <Region />
      </ErrorBoundary>,
    );
    expect(screen.getByRole('alert').className).toBe('screen-error');
    expect(screen.getByText('Something went wrong on this screen')).toBeTruthy();
    expect(screen.getByText('The rest of the launcher still works. Try again, or open another page.')).toBeTruthy();
    expect(reports()).toEqual([{ screen: 'library', kind: 'TypeError' }]);
    failing = false;
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    expect(screen.getByText('region ok')).toBeTruthy();
  });

  it('keeps working when the report itself cannot be sent', () => {
    bridge.on('ui_report_error', () => {
      throw 'Command ui_report_error not found';
    });
    window.__QLM_BRIDGE__ = { ...bridge, label: 'main', invoke: () => { throw new Error('channel gone'); }, listen: bridge.listen.bind(bridge), unlisten: bridge.unlisten.bind(bridge) };
    render(
      <ErrorBoundary scope="app" fallback="window" chrome={<div>title bar</div>}>
        <Region />
      </ErrorBoundary>,
    );
    expect(screen.getByRole('alert').className).toBe('screen-error is-window');
    expect(screen.getByText('title bar')).toBeTruthy();
  });

  it('retries a silent region every 5 s at most five times in a row, then stays quiet', () => {
    vi.useFakeTimers();
    const { container } = render(
      <ErrorBoundary scope="updates" fallback="silent" retryAfterMs={5000}>
        <Region />
      </ErrorBoundary>,
    );
    expect(container.innerHTML).toBe('');
    for (let i = 0; i < 8; i++) act(() => vi.advanceTimersByTime(5000));
    expect(reports()).toHaveLength(6);
    expect(reports().every((r) => JSON.stringify(r) === '{"screen":"updates","kind":"TypeError"}')).toBe(true);
  });

  it('gives the retries back after 30 s of health', () => {
    vi.useFakeTimers();
    const view = (childKey: string) => (
      <ErrorBoundary scope="updates" fallback="silent" retryAfterMs={5000}>
        <Region key={childKey} />
      </ErrorBoundary>
    );
    const { rerender } = render(view('a'));
    for (let i = 0; i < 3; i++) act(() => vi.advanceTimersByTime(5000));
    expect(reports()).toHaveLength(4);
    failing = false;
    act(() => vi.advanceTimersByTime(5000));
    expect(screen.getByText('region ok')).toBeTruthy();
    act(() => vi.advanceTimersByTime(30_000));
    // Fails again: a fresh run of five retries is available.
    failing = true;
    rerender(view('b'));
    expect(reports()).toHaveLength(5);
    for (let i = 0; i < 10; i++) act(() => vi.advanceTimersByTime(5000));
    expect(reports()).toHaveLength(10);
  });

  it('a failure before the 30 s are up keeps counting towards the limit', () => {
    vi.useFakeTimers();
    const { rerender } = render(
      <ErrorBoundary scope="updates" fallback="silent" retryAfterMs={5000}>
        <Region />
      </ErrorBoundary>,
    );
    for (let i = 0; i < 3; i++) act(() => vi.advanceTimersByTime(5000));
    failing = false;
    act(() => vi.advanceTimersByTime(5000));
    act(() => vi.advanceTimersByTime(10_000));
    failing = true;
    // A new failure of the mounted region, from a new render of its children.
    rerender(
      <ErrorBoundary scope="updates" fallback="silent" retryAfterMs={5000}>
        <Region key="again" />
      </ErrorBoundary>,
    );
    for (let i = 0; i < 10; i++) act(() => vi.advanceTimersByTime(5000));
    expect(reports()).toHaveLength(6);
  });

  it('a silent region comes back when its reset key changes, not by a timer', () => {
    vi.useFakeTimers();
    const view = (page: string) => (
      <ErrorBoundary scope="footer" fallback="silent" resetKey={page}>
        <Region />
      </ErrorBoundary>
    );
    const { rerender } = render(view('store'));
    failing = false;
    act(() => vi.advanceTimersByTime(60_000));
    expect(screen.queryByText('region ok')).toBeNull();
    rerender(view('library'));
    expect(screen.getByText('region ok')).toBeTruthy();
    expect(reports()).toHaveLength(1);
  });
});

describe('the screens a boundary reports as', () => {
  const src = join(import.meta.dirname, '..', '..');
  const files = (dir: string): string[] =>
    readdirSync(dir).flatMap((name) => {
      const path = join(dir, name);
      if (statSync(path).isDirectory()) return files(path);
      return /\.tsx$/.test(name) && !/\.test\.tsx$/.test(name) ? [path] : [];
    });

  it('are the ones the core takes, and every boundary of the interface names one of them', () => {
    // The core's own list of the screens whose failures it logs.
    const core = readFileSync(join(src, '..', '..', '..', 'commands', 'app_commands.cpp'), 'utf8');
    const listed = /kScreens\{([^}]*)\}/.exec(core)?.[1] ?? '';
    expect([...listed.matchAll(/"([a-z]+)"/g)].map((m) => m[1])).toEqual([...REPORT_SCREENS]);
    for (const file of files(src)) {
      for (const m of readFileSync(file, 'utf8').matchAll(/<ErrorBoundary[^>]*\bscope="([^"]+)"/g)) {
        expect(REPORT_SCREENS as readonly string[], `${file}: ${m[1]}`).toContain(m[1]);
      }
    }
  });
});
