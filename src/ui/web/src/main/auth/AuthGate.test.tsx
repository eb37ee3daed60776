import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { FakeBridge } from '../../test/fakeBridge';
import { launcherUpdateStore } from '../../shared/api';
import { AuthGate } from './AuthGate';
import { AuthProvider } from './AuthProvider';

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
    fireEvent.click(screen.getByRole('button', { name: 'Back to sign-in' }));
    expect(screen.getByRole('heading', { name: 'Sign in to QUILLMOR' })).toBeTruthy();
    launcherUpdateStore.set(null);
  });
});
