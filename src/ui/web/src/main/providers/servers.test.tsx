import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { FakeBridge } from '../../test/fakeBridge';
import { NoticeBell } from '../notices/NoticeBell';
import { NoticesProvider } from './NoticesProvider';
import { installFolderOf, InstallFolderCard } from '../servers/InstallFolderCard';
import { RealmPromptProvider, useRealmPrompt } from '../servers/RealmPromptProvider';
import { serverDisplayName } from '../servers/serverName';
import { buildText, ServiceStatusCard } from '../servers/ServiceStatusCard';
import { ServersProvider, useServers, type ServerEntry } from './ServersProvider';
import { ServerStatusProvider } from './ServerStatusProvider';

const flush = () => act(async () => undefined);
/** A whole row of the list as the core writes it: its defaults, then the case's own values. */
const serverRow = (over: Partial<ServerEntry>): ServerEntry => ({
  id: 'x',
  kind: 'local',
  name: '',
  selected: false,
  removable: false,
  located: false,
  usesOfficialFeed: false,
  playBlockedReason: null,
  folderProblem: null,
  folderSource: 'none',
  folder: null,
  acknowledged: true,
  warningRemembered: false,
  ...over,
});
const OFFICIAL = serverRow({ id: 'official', kind: 'official', name: 'Official' });
const OFFICIAL_SELECTED = { ...OFFICIAL, selected: true };
const calls = (b: FakeBridge, cmd: string) => b.calls.filter((c) => c.cmd === cmd).map((c) => c.args);

afterEach(() => vi.useRealTimers());

describe('the servers context', () => {
  it('warns once about an unacknowledged local server; agreeing sends the box as ticked and takes the rows', async () => {
    const local = { id: 'lan', kind: 'local', selected: true, acknowledged: false, name: 'Basement', backendUrl: 'http://192.168.1.20:3000', warningRemembered: true };
    const bridge = new FakeBridge()
      .on('list_servers', () => [OFFICIAL, local])
      .on('acknowledge_local_server', () => [OFFICIAL, { ...local, acknowledged: true }])
      .onAny(() => null)
      .install();
    const Show = () => {
      const s = useServers();
      return <p data-testid="s">{`${s.ready}:${s.serverId}:${s.officialNetwork}:${s.needsAck}`}</p>;
    };
    render(
      <ServersProvider>
        <Show />
      </ServersProvider>,
    );
    await flush();
    expect(screen.getByTestId('s').textContent).toBe('true:lan:false:true');
    const dialog = screen.getByRole('dialog', { name: 'Local server warning' });
    expect(within(dialog).getByText('Basement').tagName).toBe('STRONG');
    expect(within(dialog).getByText('http://192.168.1.20:3000').className).toBe('mono');
    expect(within(dialog).getByText(/Do not reuse your official password/)).toBeTruthy();
    const box = within(dialog).getByLabelText("Don't show again for this server");
    expect(box).toHaveProperty('checked', true);
    fireEvent.click(box);
    fireEvent.click(within(dialog).getByRole('button', { name: 'I agree' }));
    await flush();
    expect(calls(bridge, 'acknowledge_local_server')).toEqual([{ serverId: 'lan', remember: false }]);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.getByTestId('s').textContent).toBe('true:lan:false:false');
  });

  it('a failed agreement keeps the dialog open with the error and the buttons enabled; Cancel does not reopen it', async () => {
    const local = { id: 'lan', kind: 'local', selected: true, acknowledged: false, name: 'Basement' };
    const bridge = new FakeBridge()
      .on('list_servers', () => [OFFICIAL, local])
      .on('acknowledge_local_server', () => {
        throw 'CORE_SERVERS_NOT_IN_LIST';
      })
      .onAny(() => null)
      .install();
    render(
      <ServersProvider>
        <p />
      </ServersProvider>,
    );
    await flush();
    fireEvent.click(screen.getByRole('button', { name: 'I agree' }));
    await flush();
    expect(screen.getByRole('alert').textContent).toBe('That server is not in your list.');
    expect(screen.getByRole('button', { name: 'I agree' })).toHaveProperty('disabled', false);
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(calls(bridge, 'acknowledge_local_server')).toHaveLength(1);
  });

  it('without a list answers ready with nothing selected on the official network', async () => {
    new FakeBridge().install();
    const Show = () => {
      const s = useServers();
      return <p data-testid="s">{`${s.ready}:${s.serverId}:${s.officialNetwork}:${s.officialPlay}`}</p>;
    };
    render(
      <ServersProvider>
        <Show />
      </ServersProvider>,
    );
    await flush();
    expect(screen.getByTestId('s').textContent).toBe('true:null:true:null');
  });

  it('names servers as the screens show them', () => {
    const row = serverRow;
    expect(serverDisplayName(row({ kind: 'official' }), 'pt-BR')).toBe('Gravewind: O Véu de Cinzas');
    expect(serverDisplayName(row({ name: '  Box ' }), 'en')).toBe('Box');
    expect(serverDisplayName(row({ kind: 'ashveil_realm', name: 'Friday hunts', realmName: ' Emberfall ' }), 'en')).toBe('Emberfall · Friday hunts');
    expect(serverDisplayName(row({ kind: 'ashveil_realm', name: 'emberfall', realmName: 'Emberfall' }), 'en')).toBe('Emberfall');
    expect(installFolderOf('C:\\Games\\GW\\MORROW\\binaries\\WIN64\\Gravewind-Win64-Shipping.exe')).toBe('C:\\Games\\GW');
    expect(installFolderOf('/games/gw/Binaries/Win64/Gravewind-Win64-Shipping.exe')).toBe('/games/gw');
    expect(installFolderOf('/games/gw/Other.exe')).toBe('/games/gw/Other.exe');
    expect(buildText(647472)).toBe('1.14.7 · 647472');
    expect(buildText(12)).toBe('CL · 12');
    expect(buildText(undefined)).toBeNull();
  });
});

describe('realm prompts and notices', () => {
  const realm = serverRow({ id: 'r1', kind: 'ashveil_realm', name: 'Friday hunts', realmName: 'Emberfall', selected: true });
  let api: ReturnType<typeof useRealmPrompt> | null = null;
  const Grab = () => {
    api = useRealmPrompt();
    return null;
  };
  const mount = () =>
    render(
      <NoticesProvider>
        <ServersProvider>
          <RealmPromptProvider>
            <Grab />
            <NoticeBell />
          </RealmPromptProvider>
        </ServersProvider>
      </NoticesProvider>,
    );

  it('a realm with a host key needs no lookup; one without asks the player, and confirming takes the rows', async () => {
    const bridge = new FakeBridge()
      .on('list_servers', () => [OFFICIAL, realm])
      .on('realm_lookup', () => ({ name: 'Emberfall', hostName: 'Ash', fingerprint: 'SHA256:abcd', ownershipChanged: false }))
      .on('set_realm_host_key', () => [OFFICIAL, { ...realm, hostPublicKey: 'k' }])
      .onAny(() => null)
      .install();
    mount();
    await flush();
    await expect(api!.ensureHost({ ...realm, hostPublicKey: 'key' })).resolves.toBe(true);
    expect(calls(bridge, 'realm_lookup')).toHaveLength(0);
    let outcome: Promise<boolean> = Promise.resolve(false);
    await act(async () => {
      outcome = api!.ensureHost(realm);
    });
    const dialog = screen.getByRole('dialog', { name: 'Join this realm?' });
    expect(within(dialog).getByText('Ash').tagName).toBe('STRONG');
    expect(within(dialog).getByText('SHA256:abcd').className).toBe('mono');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Join realm' }));
    await flush();
    await expect(outcome).resolves.toBe(true);
    expect(calls(bridge, 'set_realm_host_key')).toEqual([{ serverId: 'r1' }]);
  });

  it('a refused confirmation stays in the prompt; a newer prompt ends the older with a no', async () => {
    new FakeBridge()
      .on('list_servers', () => [OFFICIAL, realm])
      .on('realm_lookup', () => ({ name: 'Emberfall', fingerprint: 'fp', ownershipChanged: true }))
      .on('set_realm_host_key', () => {
        throw 'REALM_PROMPT_COOLDOWN';
      })
      .onAny(() => null)
      .install();
    mount();
    await flush();
    let first: Promise<boolean> = Promise.resolve(true);
    await act(async () => {
      first = api!.ensureHost(realm);
    });
    expect(screen.getByText(/Its host has not given a name/)).toBeTruthy();
    await act(async () => {
      void api!.trustNewHost(realm);
    });
    await expect(first).resolves.toBe(false);
    const dialog = screen.getByRole('dialog', { name: 'This realm has a new host' });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Trust the new host' }));
    await flush();
    expect(within(dialog).getByRole('alert').textContent).toBe('You declined a host moments ago. Wait a few seconds, then try again.');
  });

  it('trusting a new host that did not change fails with its sentence', async () => {
    new FakeBridge()
      .on('list_servers', () => [OFFICIAL, realm])
      .on('realm_lookup', () => ({ name: 'Emberfall', fingerprint: 'fp', ownershipChanged: false }))
      .onAny(() => null)
      .install();
    mount();
    await flush();
    await expect(api!.trustNewHost(realm)).rejects.toThrow("The realm's host did not change. Press Play again.");
  });

  it('a realm notice leads the bell: informational when the host is offline, critical otherwise, and dismissable', async () => {
    const bridge = new FakeBridge().on('list_servers', () => [OFFICIAL, realm]).onAny(() => null).install();
    mount();
    await flush();
    act(() => bridge.emit('realm-notice', { reason: 'HOST_OFFLINE', message: 'The host went to bed.' }));
    fireEvent.click(screen.getByRole('button', { name: 'Notifications: 1 new' }));
    const banner = document.querySelector('[data-notice="realm"]') as HTMLElement;
    expect(banner.dataset.tone).toBe('info');
    expect(banner.textContent).toContain('Emberfall · Friday hunts');
    act(() => bridge.emit('realm-notice', { reason: 'KICKED', message: 'Removed by the host.' }));
    expect((document.querySelector('[data-notice="realm"]') as HTMLElement).dataset.tone).toBe('critical');
    fireEvent.click(within(document.querySelector('[data-notice="realm"]') as HTMLElement).getByRole('button', { name: 'Dismiss' }));
    expect(document.querySelector('[data-notice="realm"]')).toBeNull();
  });
});

describe('the service status and install folder cards', () => {
  it('reads the selected server and its accepted build', async () => {
    const box = { id: 'lan', kind: 'local', name: 'Box', selected: true, acknowledged: true };
    new FakeBridge()
      .on('list_servers', () => [OFFICIAL, box])
      .on('native_get_server_status', () => ({ online: true, supportedBuildChangelist: 647472 }))
      .onAny(() => null)
      .install();
    render(
      <ServersProvider>
        <ServerStatusProvider>
          <ServiceStatusCard />
        </ServerStatusProvider>
      </ServersProvider>,
    );
    await flush();
    await flush();
    expect(screen.getByRole('heading', { name: 'Services online' })).toBeTruthy();
    expect(screen.getByText('Box online')).toBeTruthy();
    expect(screen.getByText('1.14.7 · 647472')).toBeTruthy();
  });

  it.each([
    ['the official server, which has no backend the launcher asks', OFFICIAL_SELECTED, 'CORE_AUTH_CANT_REACH_SERVICE',
      'Status not available yet', 'The game backend of Official server does not serve the launcher yet', 'Not served yet'],
    ['a local server whose backend does not answer', { id: 'lan', kind: 'local', name: 'Box', selected: true, acknowledged: true },
      'CORE_AUTH_CANT_REACH_SERVER', 'Connection lost', "Can't reach Box", 'Connection lost'],
  ])('tells apart %s', async (_case, row, code, title, subtitle, state) => {
    new FakeBridge()
      .on('list_servers', () => [row])
      .on('native_get_server_status', () => {
        throw code;
      })
      .onAny(() => null)
      .install();
    render(
      <ServersProvider>
        <ServerStatusProvider>
          <ServiceStatusCard />
        </ServerStatusProvider>
      </ServersProvider>,
    );
    await flush();
    await flush();
    expect(screen.getByRole('heading', { name: title })).toBeTruthy();
    expect(screen.getByRole('status').textContent).toBe(subtitle);
    const rows = [...document.querySelectorAll('.service-card dt')].map((dt) => [dt.textContent, dt.nextElementSibling?.textContent]);
    expect(rows).toContainEqual(['Backend', state]);
    expect(rows).toContainEqual(['Accepted build', 'Unknown']);
  });

  it('picks another server in the list, asks it once its warning is accepted and shows a refused choice', async () => {
    const box = { id: 'lan', kind: 'local', name: 'Box', selected: false, acknowledged: false };
    let current = 'official';
    let refuse = true;
    let accepted = false;
    const rows = () => [
      { ...OFFICIAL, selected: current === 'official' },
      { ...box, selected: current === 'lan', acknowledged: accepted },
    ];
    const bridge = new FakeBridge()
      .on('list_servers', rows)
      .on('select_server', (args) => {
        const a = args as { serverId: string };
        if (refuse) {
          refuse = false;
          throw 'CORE_SERVERS_NOT_IN_LIST';
        }
        current = a.serverId;
        return rows();
      })
      .on('acknowledge_local_server', () => {
        accepted = true;
        return rows();
      })
      .on('native_get_server_status', (args) => {
        const a = args as { serverId: string };
        if (a.serverId === 'official') throw 'CORE_AUTH_CANT_REACH_SERVICE';
        if (!accepted) throw 'CORE_SERVERS_WARNING_FIRST';
        return { online: true, supportedBuildChangelist: 647472 };
      })
      .onAny(() => null)
      .install();
    render(
      <ServersProvider>
        <ServerStatusProvider>
          <ServiceStatusCard />
        </ServerStatusProvider>
      </ServersProvider>,
    );
    await flush();
    await flush();
    expect(screen.getByRole('heading', { name: 'Status not available yet' })).toBeTruthy();
    const pick = async () => {
      fireEvent.click(screen.getByRole('combobox', { name: 'Server' }));
      fireEvent.click(screen.getByRole('option', { name: 'Box' }));
      await flush();
      await flush();
    };
    await pick();
    expect(screen.getByRole('alert').textContent).not.toBe('');
    expect(screen.getByRole('heading', { name: 'Status not available yet' })).toBeTruthy();
    await pick();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(calls(bridge, 'select_server')).toEqual([{ serverId: 'lan' }, { serverId: 'lan' }]);
    // Behind the open warning nothing was asked of the server: no "Connection lost".
    expect(screen.getByRole('heading', { name: 'Status not available yet' })).toBeTruthy();
    expect(screen.getByRole('status').textContent).toBe('Accept the warning of Box to check its status');
    fireEvent.click(within(screen.getByRole('dialog', { name: 'Local server warning' })).getByRole('button', { name: 'I agree' }));
    await flush();
    await flush();
    expect(calls(bridge, 'native_get_server_status').at(-1)).toEqual({ serverId: 'lan' });
    expect(screen.getByRole('heading', { name: 'Services online' })).toBeTruthy();
    expect(screen.getByText('1.14.7 · 647472')).toBeTruthy();
  });

  it('shows the official folder, chooses another and reads the list again', async () => {
    const row = { ...OFFICIAL, folder: '/games/gw/Morrow/Binaries/Win64/Gravewind-Win64-Shipping.exe', located: false, folderProblem: null };
    const bridge = new FakeBridge()
      .on('list_servers', () => [row])
      .on('pick_install_path', () => null)
      .onAny(() => null)
      .install();
    render(
      <ServersProvider>
        <InstallFolderCard />
      </ServersProvider>,
    );
    await flush();
    expect(screen.getByTitle(row.folder).textContent).toBe('/games/gw (the game file is missing)');
    fireEvent.click(screen.getByRole('button', { name: 'Change folder' }));
    await flush();
    expect(calls(bridge, 'pick_install_path')).toEqual([{ serverId: 'official', ownFolder: true }]);
    expect(calls(bridge, 'list_servers').length).toBeGreaterThanOrEqual(3);
  });
});
