import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { FakeBridge } from '../../test/fakeBridge';
import { launcherUpdateStore } from '../../shared/api';
import { AuthGate } from './AuthGate';
import { AuthProvider } from './AuthProvider';
import { NoticesProvider } from '../providers/NoticesProvider';
import { ServersProvider } from '../providers/ServersProvider';

const mount = () =>
  render(
    <AuthProvider>
      <AuthGate />
    </AuthProvider>,
  );
const flush = () => act(async () => undefined);

describe('the sign-in gate', () => {
  it('shows the saved-session card with the error; Retry restores again and Sign in again signs out', async () => {
    const bridge = new FakeBridge()
      .on('qlmid_restore', () => {
        throw { code: 'CLIENT_STORE' };
      })
      .onAny(() => null)
      .install();
    mount();
    expect(screen.getByRole('progressbar', { name: 'Restoring your session' })).toBeTruthy();
    await flush();
    expect(screen.getByRole('heading', { name: 'Your session is still saved' })).toBeTruthy();
    expect(screen.getByText(/secure storage could not be used/)).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    await flush();
    expect(bridge.calls.filter((c) => c.cmd === 'qlmid_restore')).toHaveLength(2);
    fireEvent.click(screen.getByRole('button', { name: 'Sign in again' }));
    await flush();
    expect(screen.getByRole('heading', { name: 'Sign in to QUILLMOR' })).toBeTruthy();
    expect(bridge.calls.some((c) => c.cmd === 'qlmid_logout')).toBe(true);
  });

  it('an unknown restriction asks for action and offers only sign-out', async () => {
    new FakeBridge()
      .on('qlmid_restore', () => ({ account: { accountId: 'a' }, restrictions: ['needs_hardware_key'] }))
      .onAny(() => null)
      .install();
    mount();
    await flush();
    expect(screen.getByRole('heading', { name: 'Action needed' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Sign out' }));
    await flush();
    expect(screen.getByRole('heading', { name: 'Sign in to QUILLMOR' })).toBeTruthy();
  });

  it('switches between sign-in and registration, and keeps a found launcher update', async () => {
    new FakeBridge()
      .on('plugin:updater|check', () => ({ version: '0.1.0', currentVersion: '0.0.68' }))
      .on('first_run_take', () => 'gravewind')
      .onAny(() => null)
      .install();
    mount();
    await flush();
    expect(launcherUpdateStore.get()?.version).toBe('0.1.0');
    fireEvent.click(screen.getByRole('button', { name: 'Create an account' }));
    expect(screen.getByRole('heading', { name: 'Create your QUILLMOR account' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Sign in' }));
    expect(screen.getByRole('heading', { name: 'Sign in to QUILLMOR' })).toBeTruthy();
    launcherUpdateStore.set(null);
  });

  it('shows a found launcher update and the captcha wait over the screen', async () => {
    const bridge = new FakeBridge()
      .on('plugin:updater|check', () => ({ version: '0.1.0', currentVersion: '0.0.68', body: '\n Faster start.\nSecond line' }))
      .on('launcher_update_hold_reason', () => 'CORE_UPDATES_HOLD_GAME')
      .onAny(() => null)
      .install();
    mount();
    await flush();
    expect(screen.getByText('Launcher 0.1.0 is ready')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Waiting' })).toBeTruthy();
    expect(screen.queryByText(/Confirm you're human/)).toBeNull();
    act(() => bridge.emit('qlmid-captcha', { waiting: true, everyRequest: true }));
    expect(screen.getByText("Confirm you're human in your browser")).toBeTruthy();
    expect(screen.getByText(/every sign-in and password change asks for this check/)).toBeTruthy();
    act(() => bridge.emit('qlmid-captcha', { waiting: true, everyRequest: 'yes' }));
    expect(screen.queryByText(/every sign-in and password change/)).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(bridge.calls.some((c) => c.cmd === 'qlmid_cancel_captcha')).toBe(true);
    act(() => bridge.emit('qlmid-captcha', { waiting: false, everyRequest: true }));
    expect(screen.queryByText(/Confirm you're human/)).toBeNull();
    launcherUpdateStore.set(null);
    await flush();
    expect(screen.queryByText('Launcher 0.1.0 is ready')).toBeNull();
  });

  it('a notice with malformed fields is dropped and the sign-in screen stands', async () => {
    new FakeBridge()
      .on('native_launcher_notices', () => ({
        announcements: [{ id: 'x', tone: 'info', text: { not: 'text' } }, { id: 'y', tone: 'warning', text: 'Planned maintenance' }],
        tags: [{ id: 't', tone: 'info', text: 42 }],
      }))
      .onAny(() => null)
      .install();
    render(
      <NoticesProvider>
        <ServersProvider>
          <AuthProvider>
            <AuthGate />
          </AuthProvider>
        </ServersProvider>
      </NoticesProvider>,
    );
    await flush();
    expect(screen.getByText('Planned maintenance')).toBeTruthy();
    expect(screen.getByRole('heading', { name: 'Sign in to QUILLMOR' })).toBeTruthy();
    expect(document.querySelectorAll('.notice-banner')).toHaveLength(1);
    expect(screen.queryByRole('list', { name: 'Launcher notices' })).toBeNull();
  });
});
