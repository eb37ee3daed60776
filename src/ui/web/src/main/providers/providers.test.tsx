import { act, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeBridge } from '../../test/fakeBridge';
import { GAME_STATES_REFRESH_EVENT } from '../../shared/api';
import { AuthProvider, useAuth } from '../auth/AuthProvider';
import { GameStatesProvider, useGameStates } from './GameStatesProvider';
import { PolicyProvider, usePolicy } from './PolicyProvider';
import { ServersProvider, useServers } from './ServersProvider';
import { ServerStatusProvider, useServerStatus } from './ServerStatusProvider';

afterEach(() => vi.useRealTimers());

const flush = () => act(async () => undefined);

function deferred() {
  const list: Array<{ args: unknown; resolve: (v: unknown) => void }> = [];
  const answer = (args: unknown) => new Promise((resolve) => list.push({ args, resolve }));
  return { list, answer };
}

describe('server status', () => {
  const Show = () => {
    const s = useServerStatus();
    const { serverId } = useServers();
    return <p data-testid="s">{`${serverId}:${s.health}`}</p>;
  };

  it('drops a late reply for the server that was selected before and starts the new one at checking', async () => {
    const status = deferred();
    let servers = [{ id: 'official', kind: 'official', selected: true }];
    const bridge = new FakeBridge()
      .on('list_servers', () => servers)
      .on('native_get_server_status', status.answer)
      .onAny(() => null)
      .install();
    let sync: (l: unknown) => void = () => undefined;
    const Grab = () => {
      sync = useServers().sync;
      return null;
    };
    render(
      <ServersProvider>
        <Grab />
        <ServerStatusProvider>
          <Show />
        </ServerStatusProvider>
      </ServersProvider>,
    );
    await flush();
    const first = status.list.find((c) => (c.args as { serverId: string }).serverId === 'official')!;
    servers = [{ id: 'realm-a', kind: 'ashveil_realm', selected: true }];
    await act(async () => sync(servers));
    expect(screen.getByTestId('s').textContent).toBe('realm-a:checking');
    await act(async () => first.resolve({ online: true }));
    expect(screen.getByTestId('s').textContent).toBe('realm-a:checking');
    const second = status.list.find((c) => (c.args as { serverId: string }).serverId === 'realm-a')!;
    await act(async () => second.resolve({ online: false, supportedBuildChangelist: 4411 }));
    expect(screen.getByTestId('s').textContent).toBe('realm-a:degraded');
    expect(bridge.calls.filter((c) => c.cmd === 'native_get_server_status').length).toBe(3);
  });

  it('polls every 45 s, skips a focus within 30 s of the last check, and reads a failure as unreachable', async () => {
    vi.useFakeTimers();
    let answer: () => unknown = () => ({ online: true });
    const bridge = new FakeBridge()
      .on('list_servers', () => [])
      .on('native_get_server_status', () => answer())
      .onAny(() => null)
      .install();
    render(
      <ServersProvider>
        <ServerStatusProvider>
          <Show />
        </ServerStatusProvider>
      </ServersProvider>,
    );
    await flush();
    const count = () => bridge.calls.filter((c) => c.cmd === 'native_get_server_status').length;
    const n = count();
    await act(async () => window.dispatchEvent(new Event('focus')));
    expect(count()).toBe(n);
    answer = () => {
      throw 'CORE_SERVERS_STATUS_TASK';
    };
    await act(() => vi.advanceTimersByTimeAsync(45_000));
    expect(count()).toBe(n + 1);
    expect(screen.getByTestId('s').textContent).toBe('null:unreachable');
  });
});

describe('game states', () => {
  const Show = () => <p data-testid="g">{useGameStates().map((g) => `${g.gameId}:${g.running}`).join(',')}</p>;

  it('marks one follow-up for triggers that arrive while a read is out', async () => {
    const reads = deferred();
    const bridge = new FakeBridge().on('game_states', reads.answer).onAny(() => null).install();
    render(
      <GameStatesProvider>
        <Show />
      </GameStatesProvider>,
    );
    await flush();
    expect(reads.list).toHaveLength(1);
    await act(async () => {
      window.dispatchEvent(new Event(GAME_STATES_REFRESH_EVENT));
      bridge.emit('game-run-changed', null);
      window.dispatchEvent(new Event('focus'));
    });
    expect(reads.list).toHaveLength(1);
    await act(async () => reads.list[0]!.resolve([{ gameId: 'gravewind', running: false }]));
    expect(reads.list).toHaveLength(2);
    await act(async () => reads.list[1]!.resolve([{ gameId: 'gravewind', running: true }]));
    expect(screen.getByTestId('g').textContent).toBe('gravewind:true');
    expect(reads.list).toHaveLength(2);
  });

  it('says so when used outside its provider', () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    expect(() => render(<Show />)).toThrow('useGameStates must be used within GameStatesProvider');
    vi.restoreAllMocks();
  });
});

describe('policy', () => {
  beforeEach(() => localStorage.clear());
  it('is fetched without a server on sign-in, shared while in flight, and cleared on sign-out', async () => {
    const policies = deferred();
    const bridge = new FakeBridge()
      .on('qlmid_restore', () => ({ account: { accountId: 'acc-1' }, restrictions: [] }))
      .on('native_get_policy', policies.answer)
      .onAny(() => null)
      .install();
    let api: ReturnType<typeof usePolicy> | null = null;
    let auth: ReturnType<typeof useAuth> | null = null;
    const Show = () => {
      api = usePolicy();
      auth = useAuth();
      return <p data-testid="p">{api.policy ? String(api.policy.channel) : 'none'}</p>;
    };
    render(
      <AuthProvider>
        <PolicyProvider>
          <Show />
        </PolicyProvider>
      </AuthProvider>,
    );
    await flush();
    expect(policies.list).toHaveLength(1);
    expect(policies.list[0]!.args).toEqual({ serverId: null });
    const shared = api!.refreshPolicy();
    expect(policies.list).toHaveLength(1);
    await act(async () => policies.list[0]!.resolve({ channel: 'beta' }));
    expect(await shared).toEqual({ channel: 'beta' });
    expect(screen.getByTestId('p').textContent).toBe('beta');
    await act(async () => void auth!.logout());
    expect(screen.getByTestId('p').textContent).toBe('none');
    expect(await api!.refreshPolicy()).toBeNull();
    expect(bridge.calls.filter((c) => c.cmd === 'native_get_policy')).toHaveLength(1);
  });

  it('says so when used outside its provider', () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const Bare = () => {
      usePolicy();
      return null;
    };
    expect(() => render(<Bare />)).toThrow('usePolicy must be used within PolicyProvider');
    vi.restoreAllMocks();
  });
});
