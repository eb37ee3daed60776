import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeBridge } from '../../test/fakeBridge';
import { downloadsViewStore, gameUpdateViewStore } from '../../shared/api';
import { translate } from '../../shared/i18n/t';
import { updatePrefs, UPDATE_PREFS_KEY } from '../../shared/prefs/updatePrefs';
import { GameStatesProvider } from '../providers/GameStatesProvider';
import { cardModel } from './cardModel';
import { DownloadCard } from './DownloadCard';
import { DownloadSettings } from './DownloadSettings';
import { DownloadsFooter } from './DownloadsFooter';
import { DownloadsPage, moveTarget } from './DownloadsPage';
import type { CompletedEntry, DownloadItemView, DownloadsView } from './downloadsRecords';
import { completedDetails, completedTime, completedTitle, etaText, rateText, timeLeft } from './downloadTexts';
import { footerModel } from './footerModel';
import { graphPoints } from './SpeedGraph';

const t = translate;

function item(over: Partial<DownloadItemView> = {}): DownloadItemView {
  return {
    id: 'gravewind.install',
    gameId: 'gravewind',
    kind: 'install',
    state: 'downloading',
    doneBytes: 400_000_000,
    totalBytes: 1_000_000_000,
    downloadPercent: 40,
    installPercent: 0,
    etaSeconds: null,
    pausable: true,
    reason: null,
    version: '1.14.7',
    mandatory: true,
    ...over,
  };
}

function entry(over: Partial<CompletedEntry> = {}): CompletedEntry {
  return { id: 1, gameId: 'gravewind', kind: 'update', bytes: 0, completedAt: 1_700_000_000, version: null, sequence: null, channel: null, files: null, filesChanged: null, ...over };
}

function view(over: Partial<DownloadsView> = {}): DownloadsView {
  return { active: null, queue: [], completed: [], graph: { samples: [], net: 0, disk: 0, peakNet: 0 }, autoUpdate: true, ...over };
}

const show = (v: unknown) => act(() => downloadsViewStore.apply(downloadsViewStore.nextSeq(), v));

let bridge: FakeBridge;
beforeEach(() => {
  bridge = new FakeBridge().on('game_states', () => []).onAny(() => null).install();
});
afterEach(() => vi.useRealTimers());

describe('download texts', () => {
  it('reads the time left from the core, or says it is still calculating', () => {
    expect(etaText(3725, t)).toBe('1 h 02 min');
    expect(etaText(65, t)).toBe('1 min 05 s');
    expect(etaText(9.6, t)).toBe('10 s');
    expect(timeLeft(item(), t)).toBe('Calculating time left…');
    expect(timeLeft(item({ etaSeconds: 65 }), t)).toBe('1 min 05 s left');
    expect(timeLeft(item({ state: 'paused', etaSeconds: 65 }), t)).toBeNull();
  });

  it.each([
    [1_250_000, '1.3 MB/s'],
    [125_000, '125 KB/s'],
    [30_000, '30 KB/s'],
    [2_500_000_000, '2.50 GB/s'],
    [-4, '0 KB/s'],
  ])('a rate of %i bytes per second reads %s', (rate, text) => expect(rateText(rate, t, 'en')).toBe(text));

  it('titles an entry by what it knows, and counts files it did not keep', () => {
    expect(completedTitle(entry({ version: '1.2.0', sequence: 7 }), t)).toBe('Gravewind — Update 1.2.0 (seq 7)');
    expect(completedTitle(entry({ kind: 'install', version: '' }), t)).toBe('Gravewind — Installation');
    const twelve = completedDetails(entry({ filesChanged: 12, files: Array.from({ length: 10 }, (_, i) => `f${i}`) }), t, 'en');
    expect([twelve.count, twelve.note]).toEqual([12, '…and 2 more not listed']);
    const five = completedDetails(entry({ filesChanged: 5 }), t, 'en');
    expect([five.count, five.files, five.note]).toEqual([5, [], 'The list of files is not kept for this entry.']);
    expect(completedDetails(entry({ channel: 'nightly' }), t, 'en').rows.find((r) => r.label === 'Channel')?.value).toBe('Unknown');
  });

  it('says today and yesterday in the local day', () => {
    const now = new Date(2026, 4, 10, 18, 0);
    const at = (d: Date) => Math.floor(d.getTime() / 1000);
    expect(completedTime(at(new Date(2026, 4, 10, 9, 5)), now, t, 'en')).toBe('Completed: today 09:05 AM');
    expect(completedTime(at(new Date(2026, 4, 9, 23, 59)), now, t, 'en')).toMatch(/^Completed: yesterday 11:59/);
    expect(completedTime(at(new Date(2026, 3, 2, 8, 0)), now, t, 'en')).toMatch(/^Completed: Apr 2, 2026/);
  });

  it('places graph points across 240 units from the largest rate', () => {
    expect(graphPoints([{ net: 5, disk: 0 }], (s) => s.net, 10)).toBe('240,31');
    expect(graphPoints([{ net: 0, disk: 0 }, { net: 10, disk: 3 }, { net: -2, disk: 0 }], (s) => s.net, 10)).toBe('0,62 120,0 240,62');
  });
});

describe('footer', () => {
  it('counts this session’s items around the active one', () => {
    const v = view({
      active: item({ downloadPercent: 40 }),
      queue: [item({ id: 'gravewind.repair', kind: 'repair', state: 'queued' })],
      completed: [entry({ id: 3, completedAt: 2000 }), entry({ id: 2, completedAt: 1500 }), entry({ id: 1, completedAt: 900 })],
    });
    expect(footerModel(v, 1000)).toEqual({ kind: 'item', key: 'downloads.footer.active', index: 3, count: 4, percent: 40 });
    expect(footerModel({ ...v, active: item({ state: 'installing', installPercent: 75 }) }, 1000)).toMatchObject({ key: 'downloads.footer.installing', percent: 75 });
    expect(footerModel({ ...v, active: null, queue: [] }, 1000)).toEqual({ kind: 'done', done: 2, total: 2 });
    expect(footerModel(view(), 1000)).toEqual({ kind: 'idle' });
    expect(footerModel(null, 0)).toEqual({ kind: 'idle' });
  });

  it('shows the paused item with its bar and opens the downloads page', async () => {
    const open = vi.fn();
    show(view({ active: item({ state: 'paused', downloadPercent: 12 }), completed: [] }));
    render(<DownloadsFooter onOpen={open} />);
    expect(screen.getByRole('status').textContent).toBe('Paused 1 of 1 · 12%');
    expect(screen.getByRole('progressbar').getAttribute('aria-valuenow')).toBe('12');
    await userEvent.click(screen.getByRole('button', { name: 'Manage downloads' }));
    expect(open).toHaveBeenCalledTimes(1);
  });
});

describe('sidebar card', () => {
  it.each([
    [null, 'idle', 'Nothing to download right now.', 0],
    [{ enabled: false, job: { phase: 'downloading', doneBytes: 1, totalBytes: 2 } }, 'idle', 'Nothing to download right now.', 0],
    [{ enabled: true, job: { phase: 'downloading', doneBytes: 999, totalBytes: 1000 } }, 'active', 'Downloading… 99%', 99],
    [{ enabled: true, job: { phase: 'downloading', doneBytes: 0, totalBytes: 0 } }, 'active', 'Preparing the update…', 0],
    [{ enabled: true, job: { phase: 'applying', doneBytes: 0, totalBytes: 0 } }, 'active', 'Applying… 100%', 100],
    [{ enabled: true, button: 'updating', percent: 30 }, 'active', 'Applying… 30%', 30],
    [{ enabled: true, button: 'play', lastJob: 'applied' }, 'done', 'Update complete', 100],
    [{ enabled: true, button: 'play', lastJob: 'failed', paused: null }, 'failed', "The update stopped. Try again from the game's Play button.", 0],
  ])('%j is %s', (v, state, text, percent) => {
    expect(cardModel(v, 'Gravewind', t)).toMatchObject({ state, text, percent });
  });

  it('shows the sizes of an update download and of the running install, with the figures of the footer', () => {
    const downloading = { enabled: true, job: { phase: 'downloading', doneBytes: 1_600_000_000, totalBytes: 1_500_000_000 } };
    expect(cardModel(downloading, 'Gravewind', t, 'en')).toMatchObject({ title: 'Gravewind — update', percent: 100, sizes: '1.50 GB of 1.50 GB' });
    expect(cardModel({ enabled: true, job: { phase: 'downloading', doneBytes: 2_500, totalBytes: 12_345_678 } }, 'Gravewind', t, 'en').sizes).toBe(
      '3 KB of 12.3 MB',
    );
    // No update runs while the base install downloads: the card tells the install, not "nothing".
    const install = item({ state: 'downloading', downloadPercent: 37, doneBytes: 370_000, totalBytes: 1_000_000 });
    for (const update of [null, { enabled: true, button: 'play' }, { enabled: true, button: 'play', lastJob: 'applied' }]) {
      expect(cardModel(update, 'Gravewind', t, 'en', install)).toEqual({
        state: 'active',
        title: 'Install Gravewind',
        text: 'Downloading · 37%',
        percent: 37,
        sizes: '370 KB of 1 MB',
      });
    }
    expect(footerModel(view({ active: install }), 0)).toMatchObject({ percent: 37 });
    expect(cardModel(null, 'Gravewind', t, 'en', item({ state: 'paused', downloadPercent: 12 })).text).toBe('Paused · 12%');
    expect(cardModel(null, 'Gravewind', t, 'en', item({ state: 'installing', installPercent: 64 })).percent).toBe(64);
    // A running update still comes first.
    expect(cardModel({ enabled: true, button: 'updating', percent: 30 }, 'Gravewind', t, 'en', install).title).toBe('Gravewind — update');
  });

  it('shows its state for styling and opens the downloads page', async () => {
    const open = vi.fn();
    show(view());
    act(() => gameUpdateViewStore.apply(gameUpdateViewStore.nextSeq(), { enabled: true, button: 'play', lastJob: 'applied' }));
    render(<DownloadCard onOpen={open} />);
    const card = screen.getByRole('button');
    expect(card.getAttribute('data-state')).toBe('done');
    expect(card.textContent).toContain('Gravewind — update');
    await userEvent.click(card);
    expect(open).toHaveBeenCalledTimes(1);
  });
});

describe('downloads page', () => {
  const mount = (navigate = vi.fn()) =>
    render(
      <GameStatesProvider>
        <DownloadsPage onNavigate={navigate} />
      </GameStatesProvider>,
    );

  it('shows the idle card and the auto-update badge before anything runs', () => {
    show(view({ autoUpdate: false }));
    mount();
    expect(screen.getByRole('region', { name: 'Current download' }).textContent).toContain('Nothing is downloading');
    expect(screen.getByText('Automatic updates off')).toBeTruthy();
    expect(screen.getByText('Nothing is waiting in the queue.')).toBeTruthy();
    expect(screen.getByRole('figure', { name: 'Download speed' })).toBeTruthy();
  });

  it('shows the maintenance line of a blocked game on a waiting entry, not on one that moves', async () => {
    bridge.on('game_module_maintenance', () => ({
      status: 'ok',
      maintenance: { state: 'draining', playBlocked: true, startsAt: null, endsAt: null, expectedBackAt: null, reason: null },
      stale: false,
    }));
    show(view({ active: item({ state: 'paused', reason: 'CORE_GAME_INSTALL_NETWORK' }), queue: [item({ id: 'gravewind.repair', kind: 'repair', state: 'queued' })] }));
    mount();
    const card = within(screen.getByRole('region', { name: 'Active download' }));
    expect(await card.findByText('The game is in maintenance.')).toBeTruthy();
    expect(within(screen.getByRole('region', { name: 'Queue' })).getByText('The game is in maintenance.')).toBeTruthy();
    expect(bridge.calls.filter((c) => c.cmd === 'game_module_maintenance')).toHaveLength(1);
    show(view({ active: item({ state: 'downloading' }) }));
    await waitFor(() => expect(card.queryByText('The game is in maintenance.')).toBeNull());
  });

  it('drives the active item and tells a refusal in the message line', async () => {
    show(view({ active: item({ etaSeconds: 125 }) }));
    bridge
      .on('downloads_pause', () => view({ active: item({ state: 'paused', pausable: false }) }))
      .on('downloads_resume', () => {
        throw 'CORE_DOWNLOAD_BUSY';
      });
    const navigate = vi.fn();
    mount(navigate);
    const card = within(screen.getByRole('region', { name: 'Active download' }));
    expect(card.getByText('Install Gravewind')).toBeTruthy();
    expect(card.getByText('400 MB of 1.00 GB')).toBeTruthy();
    expect(card.getByText('2 min 05 s left')).toBeTruthy();
    expect(card.getAllByRole('progressbar').map((b) => b.getAttribute('aria-valuenow'))).toEqual(['40', '0']);
    await userEvent.click(card.getByRole('button', { name: 'Pause this download' }));
    expect(bridge.calls.find((c) => c.cmd === 'downloads_pause')?.args).toEqual({ itemId: 'gravewind.install' });
    await screen.findByText('Paused');
    await userEvent.click(card.getByRole('button', { name: 'Resume this download' }));
    expect((await screen.findByRole('status')).textContent).toBe(
      "Another download is installing its files and can't be paused. This one starts right after it.",
    );
    await userEvent.click(screen.getByRole('button', { name: 'Download settings' }));
    expect(navigate).toHaveBeenCalledWith('settings', 'download');
  });

  it('moves queue rows by button and by dragging, and sends nothing for a move onto itself', async () => {
    const queue = [item({ id: 'a.update', kind: 'update', state: 'queued' }), item({ id: 'gravewind.repair', kind: 'repair', state: 'waiting', reason: 'CORE_DOWNLOAD_GAME_RUNNING', downloadPercent: 0, totalBytes: 0 })];
    show(view({ queue }));
    bridge.on('downloads_move', () => view({ queue: [queue[1]!, queue[0]!] }));
    mount();
    const list = within(screen.getByRole('region', { name: 'Queue' }));
    expect(list.getByText('Up next (2)')).toBeTruthy();
    expect(list.getByText('Close the game before this download continues.')).toBeTruthy();
    expect(list.getByText('Queued · 1.00 GB · 40%')).toBeTruthy();
    expect(list.getAllByRole('button', { name: 'Move up' })[0]).toHaveProperty('disabled', true);
    expect(moveTarget(queue, 'a.update', 0)).toBeNull();
    expect(moveTarget(queue, 'a.update', 99)).toBe(1);
    expect(moveTarget(queue, 'gone', 0)).toBeNull();

    const rows = () => screen.getAllByRole('listitem');
    const handle = (row: HTMLElement) => row.querySelector('.dl-drag')!;
    const data = { setData: () => undefined, effectAllowed: '' };
    fireEvent.dragStart(handle(rows()[0]!), { dataTransfer: data });
    fireEvent.dragOver(rows()[0]!, { dataTransfer: data });
    fireEvent.drop(rows()[0]!, { dataTransfer: data });
    expect(bridge.calls.some((c) => c.cmd === 'downloads_move')).toBe(false);

    fireEvent.dragStart(handle(rows()[0]!), { dataTransfer: data });
    fireEvent.dragOver(rows()[1]!, { dataTransfer: data });
    fireEvent.drop(rows()[1]!, { dataTransfer: data });
    await waitFor(() => expect(bridge.calls.find((c) => c.cmd === 'downloads_move')?.args).toEqual({ itemId: 'a.update', index: 1 }));
    expect((await screen.findByRole('status')).textContent).toBe('Gravewind — update is now number 2 in the queue.');
  });

  it('opens one entry’s details at a time, plays a catalog game and clears the list', async () => {
    show(view({
      completed: [
        entry({ id: 2, bytes: 1234, version: '1.2.0', sequence: 7, channel: 'stable', files: ['Morrow/Binaries/Win64/Ashveil.dll'], filesChanged: 1 }),
        entry({ id: 1, gameId: 'other-game', bytes: 99 }),
      ],
    }));
    bridge.on('game_play', () => {
      throw 'CORE_GAME_INSTALL_WAIT_PLAY';
    }).on('downloads_clear_completed', () => view());
    mount();
    const list = within(screen.getByRole('region', { name: 'Completed (2)' }));
    const first = list.getByRole('button', { name: 'Show the details of Gravewind — Update 1.2.0 (seq 7)' });
    await userEvent.click(first);
    expect(list.getByText('Morrow/Binaries/Win64/Ashveil.dll')).toBeTruthy();
    expect(list.getByText('Changed files (1)')).toBeTruthy();
    await userEvent.click(list.getByRole('button', { name: 'Show the details of other-game — Update' }));
    expect(list.queryByText('Morrow/Binaries/Win64/Ashveil.dll')).toBeNull();
    expect(list.getAllByRole('button', { name: 'Play' })).toHaveLength(1);
    await userEvent.click(list.getByRole('button', { name: 'Play' }));
    await list.findByText('Wait for the game download or repair to finish.');
    await userEvent.click(list.getByRole('button', { name: 'Clear all' }));
    await screen.findByText('Finished downloads show here.');
  });

  it('shows Running while the game runs', async () => {
    bridge.on('game_states', () => [{ gameId: 'gravewind', installed: true, running: true, update: null }]);
    show(view({ completed: [entry()] }));
    mount();
    expect(await screen.findByRole('button', { name: 'Running' })).toHaveProperty('disabled', true);
  });
});

describe('download settings', () => {
  it('stores the speed limit and the background choice in the update preferences', async () => {
    render(<DownloadSettings />);
    await userEvent.click(screen.getByRole('button', { name: '5 MB/s' }));
    await userEvent.click(screen.getByRole('switch'));
    expect(JSON.parse(localStorage.getItem(UPDATE_PREFS_KEY) ?? '{}')).toMatchObject({ speedLimitMbps: 5, backgroundDownloads: false });
    expect(screen.getByRole('button', { name: '5 MB/s' }).getAttribute('aria-pressed')).toBe('true');
    act(() => updatePrefs.update({ speedLimitMbps: 0, backgroundDownloads: true }));
    expect(screen.getByRole('button', { name: 'Unlimited' }).getAttribute('aria-pressed')).toBe('true');
  });
});
