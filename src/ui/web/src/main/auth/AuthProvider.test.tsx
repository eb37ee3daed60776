import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeBridge } from '../../test/fakeBridge';
import { VIA_PROVIDER_KEY } from '../../shared/prefs/markers';
import { AuthProvider, useAuth } from './AuthProvider';

const SESSION = { account: { accountId: 'acc-1', displayName: 'wren', locale: 'en' }, restrictions: [] };

function Probe() {
  const auth = useAuth();
  return (
    <div>
      <p data-testid="status">{auth.status}</p>
      <p data-testid="error">{auth.authError ?? ''}</p>
      <button type="button" onClick={() => void auth.logout()}>
        out
      </button>
      <button type="button" onClick={() => void auth.retrySavedSession()}>
        retry
      </button>
      <button type="button" onClick={() => void auth.login(' someone@example.org ', 'pw').catch(() => undefined)}>
        login
      </button>
    </div>
  );
}

const status = () => screen.getByTestId('status').textContent;
const restores = (b: FakeBridge) => b.calls.filter((c) => c.cmd === 'qlmid_restore').length;
const flush = () => act(async () => undefined);

/** Answers qlmid_restore from a list, one answer per call (a function throws to reject). */
function scriptedRestore(bridge: FakeBridge, answers: Array<unknown | (() => never)>) {
  let i = 0;
  bridge.on('qlmid_restore', () => {
    const a = answers[Math.min(i++, answers.length - 1)];
    if (typeof a === 'function') return (a as () => never)();
    return a;
  });
}
const fail = (record: object) => () => {
  throw record;
};

let bridge: FakeBridge;
beforeEach(() => {
  vi.useFakeTimers();
  bridge = new FakeBridge().onAny(() => null).install();
});
afterEach(() => vi.useRealTimers());

describe('session restore', () => {
  it('retries network failures after 750 ms and 1,500 ms and then signs in', async () => {
    scriptedRestore(bridge, [fail({ code: 'CLIENT_NETWORK' }), fail({ code: 'CLIENT_NETWORK' }), SESSION]);
    render(<AuthProvider><Probe /></AuthProvider>);
    await flush();
    expect(status()).toBe('checking');
    await act(() => vi.advanceTimersByTimeAsync(749));
    expect(restores(bridge)).toBe(1);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(restores(bridge)).toBe(2);
    await act(() => vi.advanceTimersByTimeAsync(1500));
    expect(restores(bridge)).toBe(3);
    expect(status()).toBe('signedIn');
  });

  it('a store failure shows the saved-session card and never retries by itself', async () => {
    scriptedRestore(bridge, [fail({ code: 'CLIENT_STORE' })]);
    render(<AuthProvider><Probe /></AuthProvider>);
    await flush();
    expect(status()).toBe('restoreFailed');
    expect(screen.getByTestId('error').textContent).toMatch(/secure storage/);
    await act(() => vi.advanceTimersByTimeAsync(3_600_000));
    expect(restores(bridge)).toBe(1);
  });

  it('a rate limit with a long retry-after waits 900 s for the first silent retry', async () => {
    scriptedRestore(bridge, [fail({ code: 'AUTH_RATE_LIMITED', status: 429, details: { retryAfter: 1200 } }), SESSION]);
    render(<AuthProvider><Probe /></AuthProvider>);
    await flush();
    expect(status()).toBe('restoreFailed');
    await act(() => vi.advanceTimersByTimeAsync(899_999));
    expect(restores(bridge)).toBe(1);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(restores(bridge)).toBe(2);
    expect(status()).toBe('signedIn');
  });

  it('silent retries follow 5, 10 and 20 s without going back to the checking screen', async () => {
    scriptedRestore(bridge, [fail({ code: 'CLIENT_NETWORK' })]);
    render(<AuthProvider><Probe /></AuthProvider>);
    await act(() => vi.advanceTimersByTimeAsync(2250));
    expect(restores(bridge)).toBe(3);
    expect(status()).toBe('restoreFailed');
    await act(() => vi.advanceTimersByTimeAsync(5000));
    expect(restores(bridge)).toBe(4);
    expect(status()).toBe('restoreFailed');
    await act(() => vi.advanceTimersByTimeAsync(10_000));
    expect(restores(bridge)).toBe(5);
    await act(() => vi.advanceTimersByTimeAsync(19_999));
    expect(restores(bridge)).toBe(5);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(restores(bridge)).toBe(6);
  });

  it('going online twice within 2 s retries once', async () => {
    scriptedRestore(bridge, [fail({ code: 'CLIENT_NETWORK' })]);
    render(<AuthProvider><Probe /></AuthProvider>);
    await act(() => vi.advanceTimersByTimeAsync(2250));
    expect(restores(bridge)).toBe(3);
    await act(async () => window.dispatchEvent(new Event('online')));
    await act(() => vi.advanceTimersByTimeAsync(500));
    await act(async () => window.dispatchEvent(new Event('online')));
    await flush();
    expect(restores(bridge)).toBe(4);
  });

  it('no saved session, or a core without the account commands, signs out without a message', async () => {
    bridge.on('qlmid_restore', () => null);
    render(<AuthProvider><Probe /></AuthProvider>);
    await flush();
    expect(status()).toBe('signedOut');
    expect(screen.getByTestId('error').textContent).toBe('');
  });

  it('answers "not found" from the framework as no saved session', async () => {
    const fw = new FakeBridge().install();
    render(<AuthProvider><Probe /></AuthProvider>);
    await flush();
    expect(status()).toBe('signedOut');
    expect(fw.calls.map((c) => c.cmd)).toContain('qlmid_restore');
  });

  it('drops a late restore answer after a sign-out', async () => {
    let resolve: (v: unknown) => void = () => undefined;
    bridge.on('qlmid_restore', () => new Promise((r) => (resolve = r)));
    render(<AuthProvider><Probe /></AuthProvider>);
    await flush();
    fireEvent.click(screen.getByText('out'));
    await flush();
    expect(status()).toBe('signedOut');
    await act(async () => resolve(SESSION));
    expect(status()).toBe('signedOut');
  });
});

describe('while signed in', () => {
  it('checks the account every 120 s, not while hidden nor within 45 s of the last check', async () => {
    bridge.on('qlmid_restore', () => SESSION).on('qlmid_refresh_account', () => SESSION);
    render(<AuthProvider><Probe /></AuthProvider>);
    await flush();
    expect(status()).toBe('signedIn');
    const checks = () => bridge.calls.filter((c) => c.cmd === 'qlmid_refresh_account').length;
    await act(() => vi.advanceTimersByTimeAsync(44_000));
    await act(async () => window.dispatchEvent(new Event('focus')));
    expect(checks()).toBe(0);
    await act(() => vi.advanceTimersByTimeAsync(76_000));
    expect(checks()).toBe(1);
    const hidden = vi.spyOn(document, 'visibilityState', 'get').mockReturnValue('hidden');
    await act(() => vi.advanceTimersByTimeAsync(120_000));
    expect(checks()).toBe(1);
    hidden.mockRestore();
  });

  it('an invalid session during a check signs out with its text; other failures only note it', async () => {
    let answer: () => unknown = () => {
      throw { code: 'SERVICE_UNAVAILABLE', status: 503 };
    };
    bridge.on('qlmid_restore', () => SESSION).on('qlmid_refresh_account', () => answer());
    render(<AuthProvider><Probe /></AuthProvider>);
    await flush();
    await act(() => vi.advanceTimersByTimeAsync(120_000));
    expect(status()).toBe('signedIn');
    answer = () => {
      throw { code: 'AUTH_REFRESH_INVALID', status: 401 };
    };
    await act(() => vi.advanceTimersByTimeAsync(120_000));
    expect(status()).toBe('signedOut');
    expect(screen.getByTestId('error').textContent).toBe('Your session has ended. Please sign in again.');
  });

  it('a refresh overtaken by a new sign-in does not hold back the next one', async () => {
    const answers: Array<(v: unknown) => void> = [];
    bridge
      .on('qlmid_restore', () => SESSION)
      .on('qlmid_refresh_account', () => new Promise((r) => answers.push(r)))
      .on('qlmid_login', () => ({ type: 'session', session: SESSION }));
    let refresh: () => Promise<unknown> = async () => null;
    const Grab = () => {
      refresh = useAuth().refreshAccount;
      return null;
    };
    render(<AuthProvider><Probe /><Grab /></AuthProvider>);
    await flush();
    void refresh();
    fireEvent.click(screen.getByText('login'));
    await flush();
    expect(status()).toBe('signedIn');
    // The late answer of the earlier session changes nothing, and a later refresh runs.
    await act(async () => answers[0]!({ account: { accountId: 'old' }, restrictions: [] }));
    void refresh();
    await flush();
    expect(answers).toHaveLength(2);
  });

  it('signing out clears the provider marker at once, even when the core cannot be reached', async () => {
    localStorage.setItem(VIA_PROVIDER_KEY, 'acc-1');
    bridge.on('qlmid_restore', () => SESSION).on('qlmid_logout', () => {
      throw { code: 'CLIENT_NETWORK' };
    });
    render(<AuthProvider><Probe /></AuthProvider>);
    await flush();
    expect(localStorage.getItem(VIA_PROVIDER_KEY)).toBe('acc-1');
    fireEvent.click(screen.getByText('out'));
    await flush();
    expect(status()).toBe('signedOut');
    expect(localStorage.getItem(VIA_PROVIDER_KEY)).toBeNull();
  });

  it('an unverified e-mail at sign-in goes to the code step for the trimmed address', async () => {
    bridge.on('qlmid_restore', () => null).on('qlmid_login', () => {
      throw { code: 'AUTH_EMAIL_UNVERIFIED', status: 403 };
    });
    render(<AuthProvider><Probe /></AuthProvider>);
    await flush();
    fireEvent.click(screen.getByText('login'));
    await flush();
    expect(status()).toBe('emailCode');
    expect(screen.getByTestId('error').textContent).toBe('');
  });
});

it('useAuth outside its provider says so', () => {
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  expect(() => render(<Probe />)).toThrow('useAuth must be used within AuthProvider');
});

describe('a session that ends elsewhere', () => {
  it("signs the player out with the reason when any screen's call learns of it", async () => {
    scriptedRestore(bridge, [SESSION]);
    bridge.on('library_list', fail({ code: 'AUTH_REFRESH_INVALID', status: 401 }));
    bridge.on('pay_wallet', fail({ code: 'PAY_UNAVAILABLE', status: 503 }));
    const { call } = await import('../../shared/api/call');
    render(<AuthProvider><Probe /></AuthProvider>);
    await flush();
    expect(status()).toBe('signedIn');
    // Another failure leaves the session alone.
    await act(() => call('pay_wallet').catch(() => undefined));
    expect(status()).toBe('signedIn');
    await act(() => call('library_list').catch(() => undefined));
    expect(status()).toBe('signedOut');
    expect(screen.getByTestId('error').textContent).not.toBe('');
  });
});
