import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { FakeBridge } from '../../test/fakeBridge';
import { ServersProvider, useServers } from './ServersProvider';

describe('the servers context', () => {
  it('warns once about an unacknowledged local server and takes the list the agreement returns', async () => {
    const local = { id: 'lan', kind: 'local', selected: true, acknowledged: false, name: 'Basement' };
    const bridge = new FakeBridge()
      .on('list_servers', () => [{ id: 'official', kind: 'official' }, local])
      .on('acknowledge_local_server', () => [{ id: 'official', kind: 'official' }, { ...local, acknowledged: true }])
      .onAny(() => null)
      .install();
    const Show = () => {
      const s = useServers();
      return <p data-testid="s">{`${s.serverId}:${s.officialNetwork}:${String(s.selected?.acknowledged)}`}</p>;
    };
    render(
      <ServersProvider>
        <Show />
      </ServersProvider>,
    );
    await act(async () => undefined);
    expect(screen.getByTestId('s').textContent).toBe('lan:false:false');
    expect(screen.getByRole('dialog', { name: 'Local server' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'I understand' }));
    await act(async () => undefined);
    expect(bridge.calls.find((c) => c.cmd === 'acknowledge_local_server')?.args).toEqual({ serverId: 'lan', remember: false });
    expect(screen.queryByRole('dialog', { name: 'Local server' })).toBeNull();
    expect(screen.getByTestId('s').textContent).toBe('lan:false:true');
  });

  it('without a list answers nothing selected on the official network', async () => {
    new FakeBridge().install();
    const Show = () => {
      const s = useServers();
      return <p data-testid="s">{`${s.serverId}:${s.officialNetwork}:${s.officialPlay}`}</p>;
    };
    render(
      <ServersProvider>
        <Show />
      </ServersProvider>,
    );
    await act(async () => undefined);
    expect(screen.getByTestId('s').textContent).toBe('null:true:null');
  });
});
