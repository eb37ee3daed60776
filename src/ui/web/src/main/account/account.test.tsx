import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeBridge } from '../../test/fakeBridge';
import { AuthProvider } from '../auth/AuthProvider';
import { GameStatesProvider } from '../providers/GameStatesProvider';
import { AccountPage } from './AccountPage';
import { DisplayNamePrompt } from './DisplayNamePrompt';
import { displayNameProblem, nameCooldownUntil } from './displayName';
import { displayNamePromptKey } from '../../shared/prefs/markers';
import { playTime, sessionMinutes, sessionStatus } from './recentSessions';

const ACCOUNT = {
  accountId: 'acc-1',
  email: 'wren@example.org',
  emailVerified: true,
  displayName: 'wren',
  displayNameAssigned: false,
  displayNameChangeAvailableAt: null,
  locale: 'en',
  mfaEnabled: false,
  hasPassword: true,
  pendingEmail: null,
  identities: ['google'],
  createdAt: '2026-01-01T00:00:00Z',
};
const view = (over: object = {}) => ({ account: { ...ACCOUNT, ...over }, restrictions: [] });
const flush = () => act(async () => undefined);
const calls = (b: FakeBridge, cmd: string) => b.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
const press = (name: string | RegExp) => fireEvent.click(screen.getByRole('button', { name }));

describe('display-name rules', () => {
  it.each([
    ['ab', 'length'],
    ['abcdefghijklmnopqrstu', 'length'],
    ['.wren', 'separators'],
    ['wren.', 'separators'],
    ['wr__en', 'separators'],
    ['wrеn', 'script'],
    ['wren🙂', 'characters'],
    ['wрen🙂', 'characters'],
    ['ｗｒｅｎ', null],
    ['Zoë-7', null],
    ['a b', null],
    ['wren!', 'characters'],
    ['١٢٣', 'characters'],
  ])('%j gives %s', (name, rule) => expect(displayNameProblem(name)).toBe(rule));

  it('a cooldown counts only when it parses and lies ahead', () => {
    const now = Date.parse('2026-12-19T10:00:00Z');
    expect(nameCooldownUntil('2026-12-20T10:00:00Z', now)?.toISOString()).toBe('2026-12-20T10:00:00.000Z');
    expect(nameCooldownUntil('2026-12-18T10:00:00Z', now)).toBeNull();
    expect(nameCooldownUntil('soon', now)).toBeNull();
    expect(nameCooldownUntil(null, now)).toBeNull();
  });
});

describe('recent sessions', () => {
  const s = (over: object) => ({ id: 'x', startedAt: '2026-12-19T10:00:00Z', exitedAt: '2026-12-19T11:30:00Z', exitCode: 0, channel: 'stable', ...over });
  it.each([
    [{ exitCode: null }, true, 'sessions.playing'],
    [{ exitedAt: null }, false, 'sessions.noExit'],
    [{}, false, 'sessions.closed'],
    [{ exitCode: 58113 }, false, 'sessions.guard'],
    [{ exitCode: 3221225477 }, false, 'sessions.crashed'],
    [{ exitCode: 70000 }, false, 'sessions.exitedHex'],
    [{ exitCode: 3 }, false, 'sessions.exited'],
  ])('%j (live %s) reads %s', (over, live, key) => expect(sessionStatus(s(over), live).key).toBe(key));

  it('play time sums the ended sessions with a positive duration', () => {
    expect(playTime([s({}), s({ exitedAt: null }), s({ exitedAt: '2026-12-19T09:00:00Z' }), s({ startedAt: 'x' }), s({ exitedAt: '2026-12-19T10:45:00Z' })])).toEqual({ hours: 2, minutes: 15 });
    expect(sessionMinutes(s({ exitedAt: '2026-12-19T09:00:00Z' }), false)).toBeNull();
    expect(sessionMinutes(s({ exitedAt: null, exitCode: null }), true, Date.parse('2026-12-19T10:20:20Z'))).toBe(20);
    // 30 seconds is under a minute, not a rounded minute; 90 minutes is 1 h 30 min.
    expect(sessionMinutes(s({ exitedAt: '2026-12-19T10:00:30Z' }), false)).toBe(0);
    expect(sessionMinutes(s({ exitedAt: '2026-12-19T11:30:00Z' }), false)).toBe(90);
  });
});

describe('the account page', () => {
  let bridge: FakeBridge;
  beforeEach(() => {
    bridge = new FakeBridge()
      .on('qlmid_restore', () => view())
      .on('qlmid_legal_documents', () => ({ termsVersion: '2026-12-11', privacyVersion: '2026-12-10' }))
      .on('native_recent_sessions', () => [{ id: 'a', startedAt: '2026-12-19T10:00:00Z', exitedAt: '2026-12-19T12:05:00Z', exitCode: 0, channel: 'stable' }])
      .on('library_list', () => [])
      .on('game_states', () => [])
      .onAny(() => null)
      .install();
  });
  afterEach(() => vi.useRealTimers());

  async function mount() {
    const out = render(
      <AuthProvider>
        <GameStatesProvider>
          <AccountPage onNavigate={() => undefined} />
        </GameStatesProvider>
      </AuthProvider>,
    );
    await flush();
    await flush();
    return out;
  }

  it('shows the profile, the statistics and the versions', async () => {
    await mount();
    expect(screen.getByRole('heading', { name: /wren/ })).toBeTruthy();
    expect(screen.getByRole('img', { name: 'Verified e-mail' })).toBeTruthy();
    expect(screen.getByText('2 h 5 min')).toBeTruthy();
    expect(screen.getByText('Terms of Use 2026-12-11 · Privacy Policy 2026-12-10')).toBeTruthy();
    expect(calls(bridge, 'native_recent_sessions')).toEqual([{ accountId: 'acc-1', limit: 20 }]);
    expect(screen.getByText('Linked. You can sign in with Google.')).toBeTruthy();
    expect(screen.getByText('Not linked. Link Discord to sign in with it too.')).toBeTruthy();
  });

  it('checks a name 450 ms after the last key, never the current name, and saves it through a re-authentication', async () => {
    vi.useFakeTimers();
    bridge.on('qlmid_check_display_name', (args) => ((args as { name: string }).name === 'taken_name' ? { available: false, reason: 'taken' } : { available: true }));
    let first = true;
    bridge.on('qlmid_set_display_name', (args) => {
      const { name } = args as { name: string };
      if (first) {
        first = false;
        throw { code: 'AUTH_REAUTH_REQUIRED', status: 403 };
      }
      return view({ displayName: name });
    });
    bridge.on('qlmid_reauthenticate', () => null);
    await mount();
    fireEvent.click(screen.getAllByRole('button', { name: 'Change name' })[0]!);
    const field = screen.getByLabelText('New display name');
    fireEvent.change(field, { target: { value: 'wren' } });
    await act(async () => vi.advanceTimersByTime(500));
    expect(calls(bridge, 'qlmid_check_display_name')).toEqual([]);
    expect(screen.getByText(/3 to 20 letters or numbers/)).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Save name' })).toHaveProperty('disabled', true);
    fireEvent.change(field, { target: { value: 'taken_nam' } });
    fireEvent.change(field, { target: { value: 'taken_name' } });
    await act(async () => vi.advanceTimersByTime(449));
    expect(calls(bridge, 'qlmid_check_display_name')).toEqual([]);
    await act(async () => vi.advanceTimersByTime(1));
    expect(calls(bridge, 'qlmid_check_display_name')).toEqual([{ name: 'taken_name' }]);
    expect(screen.getByRole('alert').textContent).toBe('This name is not available. Choose another one.');
    fireEvent.change(field, { target: { value: '.wren' } });
    await act(async () => vi.advanceTimersByTime(450));
    expect(screen.getByRole('alert').textContent).toMatch(/never at the ends/);
    fireEvent.change(field, { target: { value: 'wren.the.bold' } });
    await act(async () => vi.advanceTimersByTime(450));
    expect(screen.getByText('This name is available.')).toBeTruthy();
    press('Save name');
    await flush();
    expect(screen.getByText("This change frees one of your old names, so confirm it's you first.")).toBeTruthy();
    fireEvent.change(screen.getByLabelText('Password'), { target: { value: 'pw' } });
    press('Confirm');
    await flush();
    await flush();
    expect(calls(bridge, 'qlmid_reauthenticate')).toEqual([{ proof: { method: 'password', password: 'pw' }, mfaCode: null, withCaptcha: false }]);
    expect(calls(bridge, 'qlmid_set_display_name')).toEqual([{ name: 'wren.the.bold' }, { name: 'wren.the.bold' }]);
    expect(screen.getByText('Your display name is now wren.the.bold.')).toBeTruthy();
    vi.useRealTimers();
    expect(localStorage.getItem(await displayNamePromptKey('acc-1'))).toBe('1');
  });

  it('a failed check with a retry-after holds the next checks without a call', async () => {
    vi.useFakeTimers();
    bridge.on('qlmid_check_display_name', () => {
      throw { code: 'RATE_LIMITED', status: 429, details: { retryAfter: 5 } };
    });
    await mount();
    fireEvent.click(screen.getAllByRole('button', { name: 'Change name' })[0]!);
    const field = screen.getByLabelText('New display name');
    fireEvent.change(field, { target: { value: 'abcd' } });
    await act(async () => vi.advanceTimersByTime(450));
    fireEvent.change(field, { target: { value: 'abcde' } });
    await act(async () => vi.advanceTimersByTime(450));
    expect(calls(bridge, 'qlmid_check_display_name')).toHaveLength(1);
    expect(screen.getByText(/Couldn't check this name right now/)).toBeTruthy();
    await act(async () => vi.advanceTimersByTime(5000));
    fireEvent.change(field, { target: { value: 'abcdef' } });
    await act(async () => vi.advanceTimersByTime(450));
    expect(calls(bridge, 'qlmid_check_display_name')).toHaveLength(2);
  });

  it('an unlink refused as the last sign-in method says so; a link in progress holds every button', async () => {
    bridge.on('qlmid_unlink_identity', () => {
      throw { code: 'AUTH_OAUTH_LAST_SIGN_IN_METHOD', status: 409 };
    });
    let finish: (v: unknown) => void = () => undefined;
    bridge.on('qlmid_link_identity', () => new Promise((r) => (finish = r)));
    await mount();
    press('Unlink');
    await flush();
    expect(screen.getByRole('alert').textContent).toBe('This is your only way to sign in. Set a password or link another provider first.');
    press('Link Discord');
    await flush();
    expect(screen.getByRole('button', { name: 'Unlink' })).toHaveProperty('disabled', true);
    expect(screen.getByRole('button', { name: 'Sign out everywhere' })).toHaveProperty('disabled', true);
    finish(view({ identities: ['google', 'discord'] }));
    await flush();
    expect(screen.getByRole('status').textContent).toContain('Discord linked.');
  });

  it('an account without a password gets the code form; sign-out everywhere runs after it', async () => {
    bridge.on('qlmid_restore', () => view({ hasPassword: false }));
    let asked = 0;
    bridge.on('qlmid_logout_all', () => {
      asked += 1;
      if (asked === 1) throw { code: 'AUTH_REAUTH_REQUIRED', status: 403 };
      return null;
    });
    await mount();
    press('Sign out everywhere');
    await flush();
    const code = screen.getByLabelText('6-digit code');
    expect(code).toHaveProperty('disabled', true);
    expect(screen.getByRole('button', { name: 'Confirm' })).toHaveProperty('disabled', true);
    press('Send code');
    await flush();
    fireEvent.change(code, { target: { value: '246810' } });
    press('Confirm');
    await flush();
    await flush();
    expect(calls(bridge, 'qlmid_reauthenticate')).toEqual([{ proof: { method: 'emailCode', code: '246810' }, mfaCode: null, withCaptcha: false }]);
    expect(asked).toBe(2);
  });
});

describe('the display-name prompt', () => {
  const mountPrompt = async (over: object) => {
    new FakeBridge().on('qlmid_restore', () => view(over)).onAny(() => null).install();
    const out = render(
      <AuthProvider>
        <DisplayNamePrompt />
      </AuthProvider>,
    );
    await flush();
    await flush();
    return out;
  };

  it('shows for an assigned name on a verified account; skip settles it for good', async () => {
    const first = await mountPrompt({ displayNameAssigned: true, displayName: 'Player 4711' });
    const dialog = await screen.findByRole('dialog', { name: 'Choose your display name' });
    expect(within(dialog).getByText(/We gave you the temporary name Player 4711/)).toBeTruthy();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Not now' }));
    await flush();
    expect(screen.queryByRole('dialog')).toBeNull();
    first.unmount();
    render(
      <AuthProvider>
        <DisplayNamePrompt />
      </AuthProvider>,
    );
    await flush();
    await flush();
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it.each([
    [{ displayNameAssigned: true, emailVerified: false }],
    [{ displayNameAssigned: true, displayNameChangeAvailableAt: '2999-01-01T00:00:00Z' }],
    [{ displayNameAssigned: false }],
  ])('does not show for %j', async (over) => {
    await mountPrompt(over);
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});
