import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { FakeBridge } from '../../test/fakeBridge';
import { resetLanguagesForTest, languageState } from '../../shared/i18n/languageState';
import { uiPrefs } from '../../shared/prefs/uiPrefs';
import { launcherUpdateStore } from '../../shared/api';
import { AboutPanel } from './AboutPanel';
import { SettingsPage as Page } from './SettingsPage';
import type { SettingsSection } from './sectionStore';

// The page as the shell holds it: the section lives beside it.
function SettingsPage() {
  const [section, setSection] = useState<SettingsSection>('general');
  return <Page section={section} onSection={setSection} />;
}

afterEach(() => {
  resetLanguagesForTest();
  launcherUpdateStore.set(null);
  uiPrefs.update({ sidebar: 'auto', motion: 'full', scale: 0.85 });
});

describe('settings page', () => {
  it('keeps the open-folder button disabled until the paths are known, then opens the folder', async () => {
    let answer: (v: unknown) => void = () => undefined;
    const bridge = new FakeBridge()
      .on('native_get_log_paths', () => new Promise((r) => (answer = r)))
      .on('native_open_log_folder', () => null)
      .onAny(() => null)
      .install();
    render(<SettingsPage />);
    const open = screen.getByRole('button', { name: 'Open folder' });
    expect(open).toHaveProperty('disabled', true);
    expect(screen.getByText('Loading…')).toBeTruthy();
    answer({ sessionsRoot: '/home/p/logs/Sessions', latestSessionDir: null });
    await waitFor(() => expect(open).toHaveProperty('disabled', false));
    expect(screen.getByTitle('/home/p/logs/Sessions')).toBeTruthy();
    await userEvent.click(open);
    expect((await screen.findByRole('status')).textContent).toBe('Opened the session log folder.');
    expect(bridge.calls.map((c) => c.cmd)).toContain('native_open_log_folder');
  });

  it('cleans a failure without a code before showing it', async () => {
    new FakeBridge()
      .on('native_get_log_paths', () => ({ sessionsRoot: '/logs' }))
      .on('native_open_log_folder', () => {
        throw new Error('error: connection refused (os error 111)');
      })
      .onAny(() => null)
      .install();
    render(<SettingsPage />);
    const open = screen.getByRole('button', { name: 'Open folder' });
    await waitFor(() => expect(open).toHaveProperty('disabled', false));
    await userEvent.click(open);
    expect((await screen.findByRole('alert')).textContent).toBe('a connection issue');
  });

  it('shows a failure to read the paths as its message', async () => {
    new FakeBridge().on('native_get_log_paths', () => { throw 'CORE_LOGS_CREATE_FOLDER'; }).onAny(() => null).install();
    render(<SettingsPage />);
    expect((await screen.findByRole('alert')).textContent).toBe("Couldn't create the log folder.");
  });

  it('changes size, sidebar, motion and language through the rows', async () => {
    const bridge = new FakeBridge().onAny(() => null).install();
    render(<SettingsPage />);
    const size = screen.getByRole('group', { name: 'Interface size' });
    await userEvent.click(within(size).getByRole('button', { name: 'Large' }));
    expect(uiPrefs.get().scale).toBe(1);
    expect(bridge.calls.filter((c) => c.cmd === 'window_set_zoom')).toEqual([{ cmd: 'window_set_zoom', args: { scale: 1 } }]);
    expect(within(size).getByRole('button', { name: 'Large' }).getAttribute('aria-pressed')).toBe('true');
    await userEvent.click(within(screen.getByRole('group', { name: 'Sidebar layout' })).getByRole('button', { name: 'Compact' }));
    expect(uiPrefs.get().sidebar).toBe('compact');
    await userEvent.click(screen.getByRole('switch', { name: 'Reduce motion' }));
    expect(document.documentElement.dataset.motion).toBe('reduced');
    const language = screen.getByRole('combobox', { name: 'Language' });
    expect(language.textContent).toContain('Automatic (English)');
    await userEvent.click(language);
    await userEvent.click(screen.getByRole('option', { name: 'Deutsch' }));
    expect(languageState()).toMatchObject({ preference: 'de', locale: 'de' });
    expect(localStorage.getItem('quillmor.language.v2')).toBe('de');
  });

  it('shows the chosen section and hands a found update to the launcher-update offer', async () => {
    new FakeBridge()
      .on('plugin:app|version', () => '0.0.68')
      .on('plugin:updater|check', () => ({ version: '0.0.69', currentVersion: '0.0.68' }))
      .onAny(() => null)
      .install();
    render(<SettingsPage />);
    await userEvent.click(screen.getByRole('button', { name: 'Notifications' }));
    expect(screen.getByText(/Notification preferences are coming soon/)).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Notifications' }).getAttribute('aria-current')).toBe('page');
    expect(await screen.findByText('Version 0.0.68')).toBeTruthy();
    expect(launcherUpdateStore.get()).toBeNull();
    await userEvent.click(screen.getByRole('button', { name: 'Check for updates' }));
    expect((await screen.findByRole('status')).textContent).toBe('Version 0.0.69 is available.');
    expect(launcherUpdateStore.get()).toEqual({ version: '0.0.69', currentVersion: '0.0.68' });
  });

  it('copies the path to the clipboard', async () => {
    new FakeBridge().on('native_get_log_paths', () => ({ sessionsRoot: '/logs' })).onAny(() => null).install();
    const writeText = vi.fn().mockRejectedValue(new Error('denied'));
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    render(<SettingsPage />);
    const copy = screen.getByRole('button', { name: 'Copy path' });
    await waitFor(() => expect(copy).toHaveProperty('disabled', false));
    await userEvent.click(copy);
    expect((await screen.findByRole('alert')).textContent).toBe("Couldn't copy the log folder path.");
    expect(writeText).toHaveBeenCalledWith('/logs');
  });
});

describe('about panel', () => {
  it.each([
    ['the version the application gives', () => '0.0.68', 'Version 0.0.68'],
    ['the launcher alone when the version cannot be read', () => Promise.reject(new Error('no version')), 'Launcher'],
  ])('names the launcher and what it is for, and the section shows %s once', async (_case, version, shown) => {
    new FakeBridge().on('plugin:app|version', version).on('native_get_log_paths', () => ({ sessionsRoot: '/logs' })).onAny(() => null).install();
    render(<Page section="about" onSection={() => undefined} bodies={{ about: <AboutPanel /> }} />);
    const panel = screen.getByRole('region', { name: 'About the launcher' });
    within(panel).getByText(/The QUILLMOR launcher: sign in/);
    const card = screen.getByRole('complementary', { name: 'Launcher version' });
    await waitFor(() => expect(within(card).getByText(shown)).toBeTruthy());
    expect(screen.getAllByText(shown)).toHaveLength(1);
  });
});

describe('interface card', () => {
  it.each([
    ['linux', 'Automatic follows your Linux display language.', 'The Linux reduce-motion setting is always respected.'],
    ['windows', 'Automatic follows your Windows display language.', 'The Windows reduce-motion setting is always respected.'],
  ])('names the system the core runs on (%s)', (system, language, motion) => {
    const bridge = new FakeBridge().on('native_get_log_paths', () => ({ sessionsRoot: '/logs' })).onAny(() => null);
    bridge.system = system;
    bridge.install();
    render(<SettingsPage />);
    expect(screen.getByText(new RegExp(language.replace(/\./g, '\\.'))).textContent).toContain(language);
    expect(screen.getByText(new RegExp(motion.replace(/\./g, '\\.'))).textContent).toContain(motion);
  });
});
