import { act, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { FakeBridge } from '../../test/fakeBridge';
import { GameStatesProvider } from '../providers/GameStatesProvider';
import { PlayControl } from './PlayControl';
import { PlayController, type PlayDeps, type UpdateViewSource } from './playController';
import { coverNote, enabledGames, noteAfterFailure, playability, playButton, updateButtonState, updateNotes } from './playModel';
import { usePlayController } from './usePlayController';
import { followInviteStart } from './inviteStart';
import { verifyMessage } from './RuntimeSection';
import { GAME_STATES_REFRESH_EVENT } from '../../shared/api';

const flush = () => act(async () => undefined);
const LIVE = { section: 'live' as const, platforms: ['windows'] };

describe('which games may be played', () => {
  const on = new Set(['gravewind']);
  it.each([
    ['a coming-soon entry', { section: 'soon' as const }, on, 'game.play.reason.unreleased'],
    ['another system', { section: 'live' as const, platforms: ['macos', 'linux'] }, on, 'game.play.reason.os'],
    ['the adapter off', LIVE, new Set<string>(), 'game.play.reason.tickets'],
    ['the adapter on', LIVE, on, null],
  ])('%s', (_, entry, enabled, reason) => {
    const out = playability('gravewind', entry, enabled, 'windows');
    expect(out.reason?.key ?? null).toBe(reason);
    expect(out.playable).toBe(reason === null);
  });

  it('names the first supported system', () => {
    expect(playability('gravewind', { platforms: ['macos', 'windows'] }, new Set(), 'linux').reason?.params).toEqual({ os: 'macOS' });
  });

  it('reads only enabled adapters of a well-formed answer', () => {
    expect([...enabledGames([{ gameId: 'gravewind', enabled: true }, { gameId: 'other', enabled: false }, { enabled: true }, 7])]).toEqual(['gravewind']);
    expect(enabledGames('CORE_X').size).toBe(0);
  });
});

describe('the Play button', () => {
  const base = { name: 'Gravewind', running: false, update: null, playable: true, blocked: false, busy: false, soon: false };
  it.each([
    ['runs, even with an update offered', { running: true, update: { kind: 'update' as const } }, 'game.play.running', true, 'play'],
    ['an update is offered', { update: { kind: 'update' as const } }, 'game.update.action', false, 'update'],
    ['the update applies', { update: { kind: 'updating' as const, percent: 40 } }, 'game.update.updating', true, 'play'],
    ['may be played', {}, 'game.play', false, 'play'],
    ['is coming soon', { soon: true, playable: false }, 'game.play.soon', true, 'play'],
    ['maintenance blocks play', { blocked: true }, 'game.play', true, 'play'],
    ['the store adds the game', { busy: true }, 'game.play', true, 'play'],
  ])('when the game %s', (_, over, label, disabled, action) => {
    const b = playButton({ ...base, ...over });
    expect([b.label.key, b.disabled, b.action]).toEqual([label, disabled, action]);
  });

  it('reads the update view: a missing percent is 0, a disabled view is none', () => {
    expect(updateButtonState({ enabled: true, button: 'updating', percent: null })).toEqual({ kind: 'updating', percent: 0 });
    expect(updateButtonState({ enabled: false, button: 'update' })).toBeNull();
    expect(updateButtonState(null)).toBeNull();
  });

  it('lists the update notes in order, a paused update by its own error', () => {
    const view = { enabled: true, closeGame: true, paused: 'CORE_UPDATE_DISK_FULL', notices: ['informational', 'paused', 'staleFeed', 'expired'] };
    expect(updateNotes(view)).toEqual([
      { key: 'game.update.closeGame' },
      { key: 'game.update.notice.expired' },
      { key: 'game.update.notice.stale' },
      { failure: 'CORE_UPDATE_DISK_FULL' },
      { key: 'game.update.notice.informational' },
    ]);
    expect(updateNotes({ enabled: true, notices: ['paused'] })).toEqual([{ key: 'game.update.notice.paused' }]);
    expect(updateNotes({ enabled: false, closeGame: true })).toEqual([]);
  });

  it('gives a cover one short note; a paused error only without a play note', () => {
    expect(coverNote({ enabled: true, button: 'updating', percent: 12.6 }, false)).toEqual({ key: 'game.update.updating', params: { percent: 13 } });
    expect(coverNote({ enabled: true, closeGame: true, paused: 'CORE_X' }, false)).toEqual({ key: 'game.update.closeGame' });
    expect(coverNote({ enabled: true, paused: 'CORE_X' }, false)).toEqual({ failure: 'CORE_X' });
    expect(coverNote({ enabled: true, paused: 'CORE_X' }, true)).toBeNull();
  });

  it.each([
    ['CORE_GAME_FILE_MISSING', 'gravewind', true],
    ['CORE_GAME_FILE_MISSING {"path":"Gravewind.exe"}', 'gravewind', true],
    ['CORE_LAUNCH_EXITED_IMMEDIATELY {not json', 'gravewind', true],
    ['CORE_GAME_FILE_MISSING', 'other', false],
    ['CORE_GAME_MAINTENANCE', 'gravewind', false],
    ['CORE_GAME_FILES_OVERLAY_CHANGED {"count":"2"}', 'gravewind', false],
    [{ code: 'CORE_GAME_FILE_MISSING' }, 'gravewind', false],
  ])('a refusal %j of %s offers repair: %s', (failure, game, repair) => {
    expect(noteAfterFailure(game, failure, 'player', 3).note.repair).toBe(repair);
  });
});

/** An update view the test moves by hand, counting its reads. */
class FakeView implements UpdateViewSource {
  current: unknown = { enabled: true, button: 'play' };
  appliedSeq = 1;
  refreshes = 0;
  private readonly listeners = new Set<() => void>();
  refresh() {
    this.refreshes++;
  }
  subscribe(l: () => void) {
    this.listeners.add(l);
    return () => this.listeners.delete(l);
  }
  answer(view: unknown) {
    this.current = view;
    this.appliedSeq++;
    for (const l of [...this.listeners]) l();
  }
}

function controllerWith(over: Partial<PlayDeps> = {}) {
  const view = new FakeView();
  const plays: string[] = [];
  const replies: unknown[] = [];
  const deps: PlayDeps = {
    adapters: () => Promise.resolve([{ gameId: 'gravewind', enabled: true }]),
    play: (gameId) => {
      plays.push(gameId);
      return replies.length > 0 ? Promise.reject(replies.shift()) : Promise.resolve(null);
    },
    update: () => Promise.resolve(null),
    repair: () => Promise.resolve(null),
    view,
    ...over,
  };
  const c = new PlayController(deps);
  c.start();
  return { c, view, plays, refuse: (...r: unknown[]) => replies.push(...r) };
}

describe('the play controller', () => {
  it('leaves no game enabled when the adapters cannot be read', async () => {
    const { c } = controllerWith({ adapters: () => Promise.reject('CORE_X') });
    await flush();
    expect(c.snapshot.enabled.size).toBe(0);
    expect(playability('gravewind', LIVE, c.snapshot.enabled, 'windows').reason?.key).toBe('game.play.reason.tickets');
  });

  it('presses Play again once the update that refused it has applied', async () => {
    const { c, view, plays, refuse } = controllerWith();
    refuse('CORE_GAME_UPDATING');
    await c.play('gravewind');
    expect(c.snapshot.note?.updateMark).toBe(1);
    expect(c.snapshot.pending).toEqual({ gameId: 'gravewind', sawJob: false });
    expect(view.refreshes).toBe(1);
    view.answer({ enabled: true, button: 'updating', percent: 30, job: { kind: 'apply' } });
    expect(c.snapshot.pending?.sawJob).toBe(true);
    expect(plays).toEqual(['gravewind']);
    view.answer({ enabled: true, button: 'play', job: null, lastJob: 'applied' });
    await flush();
    expect(plays).toEqual(['gravewind', 'gravewind']);
    expect(c.snapshot.note).toBeNull();
    expect(c.snapshot.pending).toBeNull();
  });

  it.each([
    ['the update fails', 'failed', true],
    ['no job was seen', 'applied', false],
  ])('starts nothing when %s', async (_, lastJob, sawJob) => {
    const { c, view, plays, refuse } = controllerWith();
    refuse('CORE_GAME_UPDATING');
    await c.play('gravewind');
    if (sawJob) view.answer({ enabled: true, button: 'updating', job: { kind: 'apply' } });
    view.answer({ enabled: true, button: 'update', job: null, lastJob });
    await flush();
    expect(plays).toEqual(['gravewind']);
    expect(c.snapshot.note).toBeNull();
  });

  it('an update start refused by a running update waits without a resume', async () => {
    const { c, view, plays } = controllerWith({ update: () => Promise.reject('CORE_GAME_UPDATING') });
    await c.startUpdate('gravewind');
    expect(c.snapshot.pending).toBeNull();
    view.answer({ enabled: true, button: 'updating', job: { kind: 'apply' } });
    view.answer({ enabled: true, button: 'play', job: null, lastJob: 'applied' });
    await flush();
    expect(plays).toEqual([]);
    expect(c.snapshot.note).toBeNull();
  });

  it('a second press while the first prepares shows the core refusal; a later press clears it', async () => {
    const { c, refuse } = controllerWith();
    refuse('CORE_LAUNCH_ALREADY_PREPARING');
    await c.play('gravewind');
    expect(c.snapshot.note).toMatchObject({ gameId: 'gravewind', failure: 'CORE_LAUNCH_ALREADY_PREPARING', repair: false });
    await c.play('gravewind');
    expect(c.snapshot.note).toBeNull();
  });

  it('the name guard saying no stops the play before the core is asked', async () => {
    const { c, plays } = controllerWith({ guard: () => Promise.resolve(false) });
    await c.play('gravewind');
    expect(plays).toEqual([]);
  });

  it('repairs: a running note, then a fresh view; a failed repair shows its error', async () => {
    let fail = false;
    const { c, view } = controllerWith({ repair: () => (fail ? Promise.reject('CORE_INSTALL_BINARIES_CORRUPT') : Promise.resolve(null)) });
    const run = c.repair('gravewind');
    expect(c.snapshot.note?.repairing).toBe(true);
    expect(c.snapshot.busy.has('gravewind')).toBe(true);
    await run;
    expect(view.refreshes).toBe(1);
    expect(c.snapshot.busy.size).toBe(0);
    fail = true;
    await c.repair('gravewind');
    expect(c.snapshot.note).toMatchObject({ repairing: false, failure: 'CORE_INSTALL_BINARIES_CORRUPT' });
  });
});

function Harness({ variant = 'hero', maintenance }: { variant?: 'hero' | 'cover'; maintenance?: { blocked: boolean; text: string | null } }) {
  const play = usePlayController();
  return <PlayControl gameId="gravewind" name="Gravewind" play={play} variant={variant} entry={LIVE} platform="windows" maintenance={maintenance} />;
}

describe('the play control', () => {
  it('reads Running and is disabled while the game runs, and Play once it has exited', async () => {
    let running = true;
    const bridge = new FakeBridge()
      .on('game_states', () => [{ gameId: 'gravewind', installed: true, running }])
      .on('game_adapters_status', () => [{ gameId: 'gravewind', enabled: true }])
      .onAny(() => null)
      .install();
    render(
      <GameStatesProvider>
        <Harness />
      </GameStatesProvider>,
    );
    await flush();
    const button = screen.getByRole('button', { name: 'Gravewind is running' });
    expect(button.textContent).toBe('Running');
    expect((button as HTMLButtonElement).disabled).toBe(true);
    running = false;
    bridge.emit('game-run-changed', null);
    await flush();
    const play = screen.getByRole('button', { name: 'Play Gravewind' });
    expect((play as HTMLButtonElement).disabled).toBe(false);
  });

  it('shows a refusal under the button with its repair button', async () => {
    const bridge = new FakeBridge()
      .on('game_states', () => [{ gameId: 'gravewind', installed: true, running: false }])
      .on('game_adapters_status', () => [{ gameId: 'gravewind', enabled: true }])
      .on('game_play', () => {
        throw 'CORE_GAME_FILE_MISSING {"path":"Gravewind.exe"}';
      })
      .onAny(() => null)
      .install();
    render(
      <GameStatesProvider>
        <Harness />
      </GameStatesProvider>,
    );
    await flush();
    act(() => screen.getByRole('button', { name: 'Play Gravewind' }).click());
    await flush();
    expect(bridge.calls.filter((c) => c.cmd === 'game_play').map((c) => c.args)).toEqual([{ gameId: 'gravewind' }]);
    expect(screen.getByRole('alert').textContent).not.toBe('');
    expect(screen.getByRole('button', { name: 'Verify and repair' })).toBeTruthy();
  });
});

describe('the cover form of the Play button', () => {
  const mount = (adapters: unknown, maintenance?: { blocked: boolean; text: string | null }) => {
    new FakeBridge()
      .on('game_states', () => [{ gameId: 'gravewind', installed: true, running: false }])
      .on('game_adapters_status', () => adapters)
      .onAny(() => null)
      .install();
    render(
      <GameStatesProvider>
        <Harness variant="cover" maintenance={maintenance} />
      </GameStatesProvider>,
    );
  };
  const MAINTENANCE = 'Gravewind is under maintenance. We will be back soon.';

  it('says under the button why maintenance holds it, as its description and tooltip', async () => {
    mount([{ gameId: 'gravewind', enabled: true }], { blocked: true, text: MAINTENANCE });
    await flush();
    const button = screen.getByRole('button', { name: 'Play Gravewind' }) as HTMLButtonElement;
    expect(button.disabled).toBe(true);
    expect(button.title).toBe(MAINTENANCE);
    expect(document.getElementById(button.getAttribute('aria-describedby')!)?.textContent).toBe(MAINTENANCE);
    expect([...document.querySelectorAll('.play-note')].map((n) => n.textContent)).toEqual([MAINTENANCE]);
  });

  it('says why a game may not be played, with no maintenance description', async () => {
    mount([]);
    await flush();
    const button = screen.getByRole('button', { name: 'Play Gravewind' }) as HTMLButtonElement;
    expect(button.disabled).toBe(true);
    expect(button.getAttribute('aria-describedby')).toBeNull();
    expect(button.title).toBe('');
    expect([...document.querySelectorAll('.play-note')].map((n) => n.textContent)).toEqual(['Play is not turned on for this game on this PC yet.']);
  });

  it('has no note and no description while it may be played', async () => {
    mount([{ gameId: 'gravewind', enabled: true }], { blocked: false, text: null });
    await flush();
    expect((screen.getByRole('button', { name: 'Play Gravewind' }) as HTMLButtonElement).disabled).toBe(false);
    expect(document.querySelectorAll('.play-note')).toHaveLength(0);
  });
});

describe('after a party invite', () => {
  it('asks the game states again when the acceptance started the game or found it running', () => {
    let asked = 0;
    const count = () => asked++;
    window.addEventListener(GAME_STATES_REFRESH_EVENT, count);
    followInviteStart({ join: { state: 'waitingGame' }, launch: { state: 'started' } });
    followInviteStart({ launch: { state: 'running' } });
    followInviteStart({ launch: { state: 'notNeeded' } });
    followInviteStart(null);
    window.removeEventListener(GAME_STATES_REFRESH_EVENT, count);
    expect(asked).toBe(2);
  });
});

describe('the runtime check outcome', () => {
  it.each([
    ['verified', 'good', 'library.verified'],
    ['repairing', 'bad', 'library.verify.repairing'],
    ['queued', 'bad', 'library.verify.queued'],
    ['paused', 'bad', 'library.verify.paused'],
    ['nothingApplied', 'bad', 'library.verify.nothingApplied'],
    [null, 'bad', 'library.verify.nothingApplied'],
  ])('%j reads as a %s message', (outcome, tone, key) => expect(verifyMessage(outcome)).toEqual({ tone, key }));
});
