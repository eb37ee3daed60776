import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeBridge } from '../../test/fakeBridge';
import { firstRunFlag } from '../../shared/api';
import { AuthProvider } from '../auth/AuthProvider';
import { GameNameProvider } from '../gamename/GameNameProvider';
import { GameStatesProvider } from '../providers/GameStatesProvider';
import { SocialProvider } from '../social/SocialProvider';
import { AppShell } from './AppShell';
import { badgeText, firstPage, resolveTarget } from './navigation';

const failingPages = new Set<string>();
vi.mock('./PageHost', async (original) => {
  const real = await original<typeof import('./PageHost')>();
  return {
    ...real,
    PageContent: (props: Parameters<typeof real.PageContent>[0]) => {
      if (failingPages.has(props.page)) throw new RangeError('page broke');
      return <div data-testid={`page-${props.page}`}><button type="button" onClick={() => props.onNavigate('about')}>to about</button>{real.PageContent(props)}</div>;
    },
  };
});

let bridge: FakeBridge;
beforeEach(() => {
  failingPages.clear();
  bridge = new FakeBridge()
    .on('qlmid_restore', () => ({ account: { accountId: 'a', displayName: 'wren' }, restrictions: [] }))
    .onAny(() => null)
    .install();
});
afterEach(() => vi.restoreAllMocks());

async function mountShell() {
  const view = render(
    <AuthProvider>
      <GameStatesProvider>
        <SocialProvider>
          <GameNameProvider>
            <AppShell />
          </GameNameProvider>
        </SocialProvider>
      </GameStatesProvider>
    </AuthProvider>,
  );
  await act(async () => undefined);
  return view;
}
const nav = () => within(screen.getByRole('navigation', { name: 'Launcher navigation' }));

describe('navigation rules', () => {
  it('opens on the store, or on the library during a first run', () => {
    expect(firstPage(false)).toBe('store');
    expect(firstPage(true)).toBe('library');
  });
  it('turns about into the settings page on its about section', () => {
    expect(resolveTarget('about')).toEqual({ page: 'settings', section: 'about' });
    expect(resolveTarget('settings', 'download')).toEqual({ page: 'settings', section: 'download' });
  });
  it.each([
    [0, null],
    [1, '1'],
    [9, '9'],
    [12, '9+'],
  ])('friends badge for %i reads %s', (count, text) => expect(badgeText(count)).toBe(text));
});

describe('the shell', () => {
  it('a first run opens the library once; the next shell opens the store', async () => {
    firstRunFlag.set(true);
    const first = await mountShell();
    expect(nav().getByRole('button', { name: 'Library' }).getAttribute('aria-current')).toBe('page');
    expect(screen.getByRole('heading', { name: 'My Library' }).className).toBe('sr-only');
    first.unmount();
    await mountShell();
    expect(nav().getByRole('button', { name: 'Store' }).getAttribute('aria-current')).toBe('page');
  });

  it('going to about from settings changes only the section; settings remembers the section', async () => {
    await mountShell();
    fireEvent.click(screen.getByRole('button', { name: 'Settings' }));
    const host = document.querySelector('.page-host');
    fireEvent.click(screen.getByRole('button', { name: 'to about' }));
    expect(screen.getByRole('button', { name: 'About' }).getAttribute('aria-current')).toBe('page');
    expect(document.querySelector('.page-host')).toBe(host);
    fireEvent.click(nav().getByRole('button', { name: 'Library' }));
    fireEvent.click(screen.getByRole('button', { name: 'Settings' }));
    expect(screen.getByRole('button', { name: 'About' }).getAttribute('aria-current')).toBe('page');
  });

  it('a new shell (another sign-in) opens settings on General again', async () => {
    const first = await mountShell();
    fireEvent.click(screen.getByRole('button', { name: 'Settings' }));
    fireEvent.click(screen.getByRole('button', { name: 'Notifications' }));
    expect(screen.getByRole('button', { name: 'Notifications' }).getAttribute('aria-current')).toBe('page');
    first.unmount();
    await mountShell();
    fireEvent.click(screen.getByRole('button', { name: 'Settings' }));
    expect(screen.getByRole('button', { name: 'General' }).getAttribute('aria-current')).toBe('page');
  });

  it('a page that fails shows the card in the page area, reports its id, and another page clears it', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    failingPages.add('store');
    await mountShell();
    expect(screen.getByText('Something went wrong on this screen')).toBeTruthy();
    expect(screen.getByRole('navigation', { name: 'Launcher navigation' })).toBeTruthy();
    expect(screen.getByTestId('profile-button')).toBeTruthy();
    expect(bridge.calls.find((c) => c.cmd === 'ui_report_error')?.args).toEqual({ screen: 'store', kind: 'RangeError' });
    fireEvent.click(nav().getByRole('button', { name: 'Library' }));
    expect(screen.queryByText('Something went wrong on this screen')).toBeNull();
    expect(screen.getByTestId('page-library')).toBeTruthy();
  });

  it('the account chip names the player and opens the account page', async () => {
    await mountShell();
    const chip = screen.getByTestId('profile-button');
    expect(chip.getAttribute('aria-label')).toBe('Open your account: wren, Signed in');
    fireEvent.click(chip);
    expect(chip.getAttribute('aria-current')).toBe('page');
    expect(screen.getByTestId('page-account')).toBeTruthy();
  });
});
