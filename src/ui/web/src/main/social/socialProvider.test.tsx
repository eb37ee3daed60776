import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { FakeBridge } from '../../test/fakeBridge';
import { AuthProvider } from '../auth/AuthProvider';
import { SocialPanel } from './SocialPanel';
import { AWAIT_ANSWERED_MS, LISTS_PANEL_MS, PENDING_REQUEST_MS, SocialProvider } from './SocialProvider';

let nextAccount = 0;
afterEach(() => vi.useRealTimers());

interface Person {
  playerId: string;
  displayName: string;
}

/**
 * A social service as the core answers it: a request sent to `target` waits in the outgoing list
 * until the test lets the other player accept, then the player is a friend.
 */
function socialService(target: Person) {
  const state = { outgoing: [] as Person[], friends: [] as Person[], staleFriends: 0 };
  const bridge = new FakeBridge()
    .on('qlmid_restore', () => ({ account: { accountId: `social-${++nextAccount}`, displayName: 'wren' }, restrictions: [] }))
    .on('library_list', () => [{ gameId: 'gravewind', addedAt: '2026-03-01T10:00:00Z', status: 'unlinked' }])
    .on('native_social_hidden', () => [])
    .on('native_social_friends', () => {
      if (state.staleFriends > 0) {
        state.staleFriends -= 1;
        return { items: [], complete: true };
      }
      return { items: state.friends.map((p) => ({ ...p, state: 'online' })), complete: true };
    })
    .on('native_social_requests', () => ({ incoming: [], outgoing: state.outgoing.map((p) => ({ ...p, createdAt: '2026-03-01T10:00:00Z' })) }))
    .on('native_social_blocks', () => ({ items: [] }))
    .on('native_social_settings', () => ({ presenceVisibility: 'friends' }))
    .on('native_social_invites', () => ({ received: [], sent: [] }))
    .on('native_social_send_friend_request', () => {
      state.outgoing = [target];
      return { outcome: 'requested', player: target };
    })
    .onAny(() => null)
    .install();
  // The other player accepts; the friends list the core keeps may lag that many reads behind.
  const accept = (staleFriends = 0) => {
    state.outgoing = [];
    state.friends = [target];
    state.staleFriends = staleFriends;
  };
  const decline = () => {
    state.outgoing = [];
  };
  return { bridge, accept, decline };
}

async function openPanel() {
  render(
    <AuthProvider>
      <SocialProvider>
        <SocialPanel />
      </SocialProvider>
    </AuthProvider>,
  );
  await act(async () => undefined);
  await act(async () => undefined);
}

const reads = (bridge: FakeBridge, cmd: string) => bridge.calls.filter((c) => c.cmd === cmd);
const panel = () => within(document.querySelector('.social-panel') as HTMLElement);

describe('a friend request the player sent', () => {
  it('shows as pending on the friends tab, and the friend appears within seconds of accepting, without Refresh', async () => {
    vi.useFakeTimers();
    const marrow = { playerId: 'p-marrow', displayName: 'Marrow' };
    const { bridge, accept } = socialService(marrow);
    await openPanel();
    fireEvent.change(panel().getByLabelText('Add a friend by name'), { target: { value: 'Marrow' } });
    await act(async () => {
      fireEvent.click(panel().getByRole('button', { name: 'Send request' }));
    });
    await act(async () => undefined);
    const row = document.querySelector('.friend-row[data-pending="true"][data-player="p-marrow"]') as HTMLElement;
    expect(row).toBeTruthy();
    expect(within(row).getByText('Request sent · waiting for an answer')).toBeTruthy();
    expect(panel().queryByText('You have no friends in this game yet. Send a friend request by name.')).toBeNull();

    // The other player accepts; the next forced reads bring the friend, long before the minute's
    // poll, even when the requests read already lost the request while the friends read lagged.
    // The core's friends copy may lag two quick reads behind (its forced window is ten seconds).
    accept(2);
    const before = reads(bridge, 'native_social_friends').length;
    for (let i = 0; i < 2; i++) {
      await act(() => vi.advanceTimersByTimeAsync(PENDING_REQUEST_MS));
      expect(document.querySelector('.friend-row[data-pending="true"]')).toBeNull();
      expect(document.querySelector('.friend-row[data-player="p-marrow"]')).toBeNull();
    }
    await act(() => vi.advanceTimersByTimeAsync(PENDING_REQUEST_MS));
    const forced = reads(bridge, 'native_social_friends').slice(before);
    expect(forced.map((c) => c.args)).toEqual([{ forced: true }, { forced: true }, { forced: true }]);
    expect(document.querySelector('.friend-row[data-player="p-marrow"]:not([data-pending])')).toBeTruthy();

    // Nothing waits any more: the quick reads stop, the minute's poll stays.
    const settled = reads(bridge, 'native_social_friends').length;
    await act(() => vi.advanceTimersByTimeAsync(PENDING_REQUEST_MS * 3));
    expect(reads(bridge, 'native_social_friends').length).toBe(settled);
    expect(LISTS_PANEL_MS).toBeGreaterThan(PENDING_REQUEST_MS * 4);
  });

  it('a declined request is awaited a little while, then the quick reads stop', async () => {
    vi.useFakeTimers();
    const { bridge, decline } = socialService({ playerId: 'p-wren', displayName: 'Wren' });
    await openPanel();
    fireEvent.change(panel().getByLabelText('Add a friend by name'), { target: { value: 'Wren' } });
    await act(async () => {
      fireEvent.click(panel().getByRole('button', { name: 'Send request' }));
    });
    await act(async () => undefined);
    decline();
    // Step by step, as the screens see each answer.
    for (let waited = 0; waited <= AWAIT_ANSWERED_MS + PENDING_REQUEST_MS; waited += PENDING_REQUEST_MS) {
      await act(() => vi.advanceTimersByTimeAsync(PENDING_REQUEST_MS));
    }
    const settled = reads(bridge, 'native_social_friends').length;
    // Short of the minute poll.
    for (let i = 0; i < 3; i++) await act(() => vi.advanceTimersByTimeAsync(PENDING_REQUEST_MS));
    expect(reads(bridge, 'native_social_friends').length).toBe(settled);
  });

  it('with nothing sent, friends and requests are read only by the minute', async () => {
    vi.useFakeTimers();
    const { bridge } = socialService({ playerId: 'p-rook', displayName: 'Rook' });
    await openPanel();
    const first = reads(bridge, 'native_social_friends').length;
    expect(first).toBe(1);
    await act(() => vi.advanceTimersByTimeAsync(LISTS_PANEL_MS - 1000));
    expect(reads(bridge, 'native_social_friends').length).toBe(first);
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(reads(bridge, 'native_social_friends').map((c) => c.args)).toEqual([{ forced: false }, { forced: false }]);
  });
});
