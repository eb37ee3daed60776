import { afterEach, describe, expect, it } from 'vitest';
import { render, screen, waitFor } from '@testing-library/react';
import { App } from './App';
import { FakeBridge } from '../test/fakeBridge';
import { resetLanguagesForTest, startLanguages } from '../shared/i18n/languageState';

afterEach(() => resetLanguagesForTest());

describe('main page start-up', () => {
  it('asks the core for the system languages and speaks the answer', async () => {
    const bridge = new FakeBridge()
      .on('native_system_languages', () => ['pl-PL', 'en-US'])
      .on('native_get_log_paths', () => ({ sessionsRoot: '/logs/Sessions' }))
      .onAny(() => null)
      .install();
    await startLanguages();
    render(<App search="" />);
    expect(screen.getByRole('navigation', { name: 'Sekcje ustawień' })).toBeTruthy();
    await waitFor(() => expect(screen.getByText('/logs/Sessions')).toBeTruthy());
    expect(bridge.calls[0]).toEqual({ cmd: 'native_system_languages', args: undefined });
    expect(bridge.calls.find((c) => c.cmd === 'set_ui_locale')?.args).toEqual({ locale: 'pl' });
  });

  it('renders without a command channel and shows the controls page on request', async () => {
    await startLanguages();
    render(<App search="?qlm-controls" />);
    expect(screen.getByRole('combobox', { name: 'Language' })).toBeTruthy();
    expect(screen.getByRole('switch', { name: 'Reduce motion' })).toBeTruthy();
  });
});
