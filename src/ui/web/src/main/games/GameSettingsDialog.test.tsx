import { afterEach, describe, expect, it } from 'vitest';
import { render, screen } from '@testing-library/react';
import { FakeBridge } from '../../test/fakeBridge';
import { resetLanguagesForTest } from '../../shared/i18n/languageState';
import { GameSettingsDialog } from './GameSettingsDialog';

afterEach(() => resetLanguagesForTest());

function open(status: () => unknown) {
  const bridge = new FakeBridge()
    .on('get_install_status', status)
    .on('gravewind_graphics_settings', () => new Promise(() => undefined))
    .install();
  render(<GameSettingsDialog name="Gravewind" onClose={() => undefined} />);
  return bridge;
}

describe('the game’s settings dialog', () => {
  it('shows the graphics card only while the game folder is located', async () => {
    const bridge = open(() => ({ located: true, serverKind: 'official' }));
    await screen.findByText('Reading the video settings…');
    expect(bridge.calls.map((c) => c.cmd)).toContain('gravewind_graphics_settings');
  });

  it('asks to install or locate the game when its folder is not located', async () => {
    const bridge = open(() => ({ located: false, serverKind: 'official' }));
    await screen.findByText('Install the game or locate its folder to change its settings.');
    expect(bridge.calls.map((c) => c.cmd)).not.toContain('gravewind_graphics_settings');
  });

  it.each([
    ['a failed read', () => Promise.reject('INTERNAL')],
    ['an unreadable answer', () => ({ located: 'yes' })],
  ])('ends the wait with an error after %s', async (_case, status) => {
    open(status);
    await screen.findByRole('alert');
    expect(screen.queryByRole('status')).toBeNull();
  });
});
