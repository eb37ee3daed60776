import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeBridge } from '../../test/fakeBridge';
import { byteSizeText } from './byteSize';
import { InstallPanel } from './InstallPanel';
import { InstallProgress } from './InstallProgress';
import type { InstallSnapshot } from './installRecords';
import { INSTALL_PROGRESS_EVENT, resetInstallStateForTest } from './installState';
import { followMovement, installTimeText, progressModel, STALL_MS } from './progressModel';
import { RepairSection } from './RepairSection';

const GB = 1_000_000_000;

function job(over: Partial<InstallSnapshot> = {}): InstallSnapshot {
  return {
    state: 'running',
    mode: 'install',
    gameDir: '/games/Gravewind',
    phase: 'downloading',
    downloadDone: 4 * GB,
    downloadTotal: 16 * GB,
    hashDone: 0,
    hashTotal: 0,
    speed: 0,
    etaSeconds: null,
    round: 0,
    cdn: 'modules.example',
    error: null,
    ...over,
  };
}

const space = (over = {}) => ({ gameDir: '/home/p/Games/Gravewind', freeBytes: 40 * GB, requiredBytes: 17_586_574_348, enoughSpace: true, hasGame: false, ...over });
const overview = (over = {}) => ({ installBytes: 16_512_832_524, downloadBytes: 16_512_832_524, defaultFolder: space(), pending: null, job: null, ...over });

let bridge: FakeBridge;
beforeEach(() => {
  resetInstallStateForTest();
});
afterEach(() => vi.restoreAllMocks());

function withOverview(o: unknown) {
  bridge = new FakeBridge().on('game_install_overview', () => o).onAny(() => null).install();
  return bridge;
}
const calls = (cmd: string) => bridge.calls.filter((c) => c.cmd === cmd).length;
const section = () => screen.getByRole('region');

describe('progress texts', () => {
  it.each([
    [59.4, '59 s'],
    [0.2, '1 s'],
    [90, '2 min'],
    [3600, '1 h 00 min'],
    [3660, '1 h 01 min'],
    [7170, '2 h 00 min'],
  ])('%s seconds read %s', (s, text) => expect(installTimeText(s)).toBe(text));

  it.each([
    [16_512_832_524, '16.51 GB'],
    [1_000_000_000, '1.00 GB'],
    [2_350_000, '2.4 MB'],
    [1_000_000, '1 MB'],
    [999_499, '999 KB'],
    [-5, '0 KB'],
  ])('%i bytes read %s', (n, text) => expect(byteSizeText(n, 'en')).toBe(text));

  it('writes the units in the script of the language', () => {
    expect(byteSizeText(16_512_832_524, 'ru')).toBe('16,51\u00a0ГБ'.replace('\u00a0', ' '));
    expect(byteSizeText(2_350_000, 'ru')).toMatch(/^2,4 МБ$/);
    expect(byteSizeText(999_499, 'ru')).toBe('999 КБ');
    expect(byteSizeText(2_350_000, 'de')).toBe('2,4 MB');
  });

  it('counts hashes while checking, bytes otherwise, and knows the time only with a rate', () => {
    expect(progressModel(job({ phase: 'checking', hashDone: 3, hashTotal: 12 }))).toMatchObject({ hashing: true, done: 3, total: 12, fraction: 0.25 });
    expect(progressModel(job({ etaSeconds: 30 }))).toMatchObject({ speed: null, etaSeconds: null });
    expect(progressModel(job({ speed: 5e6, etaSeconds: 30 }))).toMatchObject({ speed: 5e6, etaSeconds: 30 });
    expect(progressModel(job({ phase: 'verifying', speed: 5e6, etaSeconds: 30, round: 2 }))).toMatchObject({ speed: null, etaSeconds: null, round: null });
    expect(progressModel(job({ state: 'pausing' })).headingKey).toBe('gameInstall.phase.pausing');
    expect(progressModel(job({ downloadDone: 20, downloadTotal: 10 })).fraction).toBe(1);
  });
});

describe('progress block', () => {
  it('shows no percentage or counts for a step of unknown size', () => {
    render(<InstallProgress job={job({ downloadDone: 0, downloadTotal: 0 })} />);
    expect(screen.getByText('Downloading…')).toBeTruthy();
    expect(screen.getByRole('progressbar').getAttribute('aria-valuenow')).toBeNull();
    expect(screen.queryByText(/%$/)).toBeNull();
    expect(screen.queryByText(/ of /)).toBeNull();
  });

  it('shows the counts, the speed, the time left and the round of a download', () => {
    render(<InstallProgress job={job({ speed: 12_500_000, etaSeconds: 3725, round: 2 })} />);
    expect(screen.getByRole('progressbar').getAttribute('aria-valuenow')).toBe('25');
    expect(screen.getByText('25%')).toBeTruthy();
    expect(screen.getByText('4.00 GB of 16.00 GB')).toBeTruthy();
    expect(screen.getByText('12.5 MB/s')).toBeTruthy();
    expect(screen.getByText('1 h 02 min left')).toBeTruthy();
    expect(screen.getByText('Downloading again the files that failed the check (round 2)')).toBeTruthy();
  });

  it('says that the server stopped sending once no byte arrived for a while, and not before', () => {
    const stall = 'The download server has stopped sending. The launcher keeps waiting for it; you can pause and continue later.';
    vi.useFakeTimers();
    try {
      const view = render(<InstallProgress job={job({ speed: 12_500_000, etaSeconds: 60 })} />);
      expect(screen.queryByText(stall)).toBeNull();
      // The core's figures go on arriving; the count stays.
      act(() => void vi.advanceTimersByTime(STALL_MS - 500));
      view.rerender(<InstallProgress job={job({ speed: 0 })} />);
      expect(screen.queryByText(stall)).toBeNull();
      act(() => void vi.advanceTimersByTime(600));
      expect(screen.getByText(stall)).toBeTruthy();
      expect(screen.getByText('25%')).toBeTruthy();
      // A byte arrives: the note goes.
      view.rerender(<InstallProgress job={job({ downloadDone: 4 * GB + 1, speed: 1 })} />);
      expect(screen.queryByText(stall)).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });

  it('measures a stall per running download only', () => {
    const t0 = 1_000_000;
    const first = followMovement(null, job(), t0);
    const cases: Array<[string, Partial<InstallSnapshot>, boolean]> = [
      ['the same count, long after', {}, true],
      ['a new count', { downloadDone: 4 * GB + 1 }, false],
      ['pausing', { state: 'pausing' }, false],
      ['checking', { phase: 'checking' }, false],
      ['all there', { downloadDone: 16 * GB }, false],
      ['another run', { mode: 'repair' }, false],
    ];
    for (const [name, over, stalled] of cases) expect([name, followMovement(first.movement, job(over), t0 + STALL_MS).stalled]).toEqual([name, stalled]);
    expect(followMovement(first.movement, job(), t0 + STALL_MS - 1).stalled).toBe(false);
  });

  it('counts checked bytes while verifying and leaves the time out until a rate is known', () => {
    render(<InstallProgress job={job({ phase: 'verifying', hashDone: 1 * GB, hashTotal: 3 * GB, etaSeconds: 9 })} />);
    expect(screen.getByText('1.00 GB of 3.00 GB checked')).toBeTruthy();
    expect(screen.getByText('33.3%')).toBeTruthy();
    expect(screen.queryByText(/left$/)).toBeNull();
  });
});

describe('install panel', () => {
  it('sets up with the suggested folder; unknown free space still lets the player install', async () => {
    withOverview(overview({ defaultFolder: space({ freeBytes: null }) }));
    render(<InstallPanel />);
    await screen.findByText('/home/p/Games/Gravewind');
    expect(section().getAttribute('aria-label')).toBe('Install Gravewind');
    expect(screen.getByText(/downloads Gravewind 1\.14\.7 \(16\.51 GB\)/)).toBeTruthy();
    expect(screen.getByText('Needs 17.59 GB free')).toBeTruthy();
    // The need and the download read as one: the difference is said.
    expect(screen.getByText('Besides the download, the install keeps 1.07 GB free on the drive while it works.')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Install game' })).toHaveProperty('disabled', false);
  });

  it('holds Install when the drive is too small and says how much to free', async () => {
    withOverview(overview({ defaultFolder: space({ freeBytes: 10 * GB, enoughSpace: false, hasGame: true }) }));
    render(<InstallPanel />);
    await screen.findByText('10.00 GB free on this drive · needs 17.59 GB');
    expect(screen.getByRole('button', { name: 'Install game' })).toHaveProperty('disabled', true);
    expect(screen.getByRole('alert').textContent).toBe('Not enough space on this drive. Free 7.59 GB or choose another folder.');
    expect(screen.getByText(/This folder already has Gravewind/)).toBeTruthy();
  });

  it('installs into a chosen folder and follows the progress events to the end', async () => {
    const installed = vi.fn();
    withOverview(overview())
      .on('game_install_choose_folder', () => space({ gameDir: '/mnt/big/Gravewind', freeBytes: 900 * GB }))
      .on('game_install_start', () => job({ phase: 'preparing', downloadDone: 0, downloadTotal: 0 }))
      .on('game_install_pause', () => job({ state: 'pausing' }));
    render(<InstallPanel onInstalled={installed} />);
    await userEvent.click(await screen.findByRole('button', { name: 'Change folder' }));
    await screen.findByText('/mnt/big/Gravewind');
    await userEvent.click(screen.getByRole('button', { name: 'Install game' }));
    await screen.findByText('Preparing…');
    expect(section().getAttribute('aria-label')).toBe('Installing Gravewind');
    expect(screen.getByText(/Download server: modules\.example/)).toBeTruthy();

    act(() => bridge.emit(INSTALL_PROGRESS_EVENT, job({ downloadDone: 8 * GB, speed: 2e7, etaSeconds: 400 })));
    expect(screen.getByText('50%')).toBeTruthy();
    expect(screen.getByText('7 min left')).toBeTruthy();
    await userEvent.click(screen.getByRole('button', { name: 'Pause' }));
    expect(screen.getByRole('button', { name: 'Pausing…' })).toHaveProperty('disabled', true);

    const before = calls('game_install_overview');
    act(() => bridge.emit(INSTALL_PROGRESS_EVENT, job({ state: 'paused' })));
    await waitFor(() => expect(calls('game_install_overview')).toBe(before + 1));
    expect(installed).not.toHaveBeenCalled();
    act(() => bridge.emit(INSTALL_PROGRESS_EVENT, job({ state: 'done', phase: 'finishing' })));
    expect(installed).toHaveBeenCalledTimes(1);
    await waitFor(() => expect(calls('game_install_overview')).toBe(before + 2));
  });

  it('continues a stopped install with its own folder and figures, and tells why it stopped', async () => {
    withOverview(overview({ job: job({ state: 'failed', gameDir: '/old/Gravewind', downloadDone: 2 * GB, error: 'CORE_GAME_INSTALL_NETWORK' }) }))
      .on('game_install_resume', () => job());
    render(<InstallPanel />);
    await screen.findByText('/old/Gravewind');
    expect(section().getAttribute('aria-label')).toBe('The installation stopped');
    expect(screen.getByText(/^2\.00 GB of 16\.00 GB downloaded\./)).toBeTruthy();
    expect(screen.getByRole('alert').textContent).toMatch(/could not be reached/);
    expect(screen.getByRole('progressbar').getAttribute('aria-valuenow')).toBe('13');
    await userEvent.click(screen.getByRole('button', { name: 'Try again' }));
    await screen.findByText('Downloading…');
    expect(calls('game_install_resume')).toBe(1);
  });

  it('switches to the set-up only when another folder was picked', async () => {
    let answer: unknown = null;
    withOverview(overview({ pending: { gameDir: '/old/Gravewind', mode: 'install', downloadDone: 1 * GB, downloadTotal: 16 * GB } }))
      .on('game_install_choose_folder', () => answer);
    render(<InstallPanel />);
    await screen.findByText('Installation paused');
    await userEvent.click(screen.getByRole('button', { name: 'Choose another folder' }));
    expect(screen.getByText('Installation paused')).toBeTruthy();
    answer = space({ gameDir: '/new/Gravewind' });
    await userEvent.click(screen.getByRole('button', { name: 'Choose another folder' }));
    await screen.findByText('/new/Gravewind');
    expect(section().getAttribute('aria-label')).toBe('Install Gravewind');
  });

  it('never offers a pending repair as an install to continue', async () => {
    withOverview(overview({ pending: { gameDir: '/g', mode: 'repair', downloadDone: 0, downloadTotal: 0 } }));
    render(<InstallPanel />);
    await screen.findByText('/home/p/Games/Gravewind');
    expect(section().getAttribute('aria-label')).toBe('Install Gravewind');
  });

  it('shows a refused start and reads the overview again', async () => {
    withOverview(overview()).on('game_install_start', () => {
      throw 'CORE_GAME_INSTALL_FOLDER_UNTRUSTED';
    });
    vi.spyOn(navigator, 'platform', 'get').mockReturnValue('Win32');
    render(<InstallPanel />);
    await userEvent.click(await screen.findByRole('button', { name: 'Install game' }));
    expect((await screen.findByRole('alert')).textContent).toMatch(/^Other Windows users of this PC can change this folder/);
    expect(calls('game_install_overview')).toBe(2);
  });

  it('names no Windows users and no macOS menus on Linux', async () => {
    withOverview(overview()).on('game_install_start', () => {
      throw 'CORE_GAME_INSTALL_FOLDER_OWNERSHIP_IGNORED';
    });
    vi.spyOn(navigator, 'platform', 'get').mockReturnValue('Linux x86_64');
    vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue('Mozilla/5.0 (X11; Linux x86_64)');
    render(<InstallPanel />);
    await userEvent.click(await screen.findByRole('button', { name: 'Install game' }));
    const text = (await screen.findByRole('alert')).textContent ?? '';
    expect(text).toMatch(/mount this drive/);
    expect(text).not.toMatch(/Finder|Windows|NTFS/);
  });

  it('offers Locate and says while the host opens the picker', async () => {
    const locate = vi.fn();
    withOverview(overview());
    const { rerender } = render(<InstallPanel onLocate={locate} />);
    await userEvent.click(await screen.findByRole('button', { name: 'Locate existing installation' }));
    expect(locate).toHaveBeenCalledTimes(1);
    rerender(<InstallPanel onLocate={locate} locating />);
    expect(screen.getByRole('button', { name: 'Opening folder picker…' })).toHaveProperty('disabled', true);
  });
});

describe('repair section', () => {
  it('continues a paused repair through the repair command and tells when it is done', async () => {
    withOverview(overview({ pending: { gameDir: '/g', mode: 'repair', downloadDone: 0, downloadTotal: 0 } }))
      .on('game_install_repair', () => job({ mode: 'repair', phase: 'checking', hashDone: 1, hashTotal: 4 }));
    render(<RepairSection />);
    await screen.findByText('Repair paused');
    await userEvent.click(screen.getByRole('button', { name: 'Continue' }));
    await screen.findByText('Repairing game files');
    expect(screen.getByText('Checking existing files…')).toBeTruthy();
    expect(calls('game_install_resume')).toBe(0);
    act(() => bridge.emit(INSTALL_PROGRESS_EVENT, job({ mode: 'repair', state: 'done', phase: 'finishing' })));
    expect(screen.getByRole('status').textContent).toBe('All game files are verified.');
  });

  it('waits while an install runs and shows why a repair failed', async () => {
    withOverview(overview({ job: job() }));
    const { unmount } = render(<RepairSection />);
    expect(await screen.findByRole('button', { name: 'Verify and repair' })).toHaveProperty('disabled', true);
    unmount();
    resetInstallStateForTest();
    withOverview(overview({ job: job({ mode: 'repair', state: 'failed', error: 'CORE_GAME_INSTALL_STILL_BAD {"count":"3"}' }) }));
    render(<RepairSection />);
    await screen.findByText('The repair stopped');
    expect(within(screen.getByRole('alert')).getByText(/^3 game files still fail verification/)).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Try again' })).toHaveProperty('disabled', false);
  });
});
