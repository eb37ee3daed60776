import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { FakeBridge } from '../../test/fakeBridge';
import { NoticesProvider, normaliseNotices, useRawNotices } from '../providers/NoticesProvider';
import { ServersProvider } from '../providers/ServersProvider';
import { NoticeBell } from './NoticeBell';
import { expandTime, type NoticeClock } from './timePhrase';

const clock = (zone: string | null, now = '2026-12-19T09:00:00Z', locale = 'en'): NoticeClock => ({
  now: new Date(now),
  locale,
  timeZone: zone,
  localTimeLabel: '(local time)',
});

describe('the {time} placeholder', () => {
  const text = 'Maintenance starts at {time}.';
  it.each([
    [undefined, clock('UTC'), 'Maintenance starts.'],
    ['not a date', clock('UTC'), 'Maintenance starts.'],
    ['2026-12-19T18:00:00Z', clock(null), 'Maintenance starts at 18:00 UTC.'],
    ['2026-12-19T18:00:00Z', clock('UTC'), 'Maintenance starts at 18:00 UTC.'],
    ['2026-12-21T18:00:00Z', clock('UTC'), 'Maintenance starts at Mon, Dec 21, 18:00 UTC.'],
    ['2026-12-19T18:00:00Z', clock('America/New_York'), 'Maintenance starts at 18:00 UTC · 13:00 EST (local time).'],
    ['2026-12-21T18:00:00Z', clock('America/New_York'), 'Maintenance starts at 18:00 UTC · Mon, Dec 21, 13:00 EST (local time).'],
    ['2026-12-19T18:00:00Z', clock('Asia/Kolkata'), 'Maintenance starts at 18:00 UTC · 23:30 IST (local time).'],
  ])('eventAt %s in %o', (eventAt, c, expected) => {
    expect(expandTime(text, eventAt, c).replace(/\u202f|\u00a0/g, ' ')).toBe(expected);
  });

  it('removes every lead-in form and tidies the spaces', () => {
    const c = clock('UTC');
    expect(expandTime('Down  from {time} until {time} , back BY {time}!', null, c)).toBe('Down, back!');
    expect(expandTime('{time} maintenance', null, c)).toBe('maintenance');
    expect(expandTime('No placeholder  here .', null, c)).toBe('No placeholder  here .');
  });
});

describe('the notices provider', () => {
  afterEach(() => vi.useRealTimers());
  const Show = () => {
    const n = useRawNotices();
    return <p data-testid="n">{n.announcements.map((a) => String(a.text)).join('|') + '/' + n.tags.length}</p>;
  };

  it('normalises malformed replies member by member', () => {
    expect(normaliseNotices(['x'])).toEqual({ announcements: [], tags: [] });
    expect(normaliseNotices('x')).toEqual({ announcements: [], tags: [] });
    const tag = { id: 't', tone: 'info', text: 'Beta' };
    expect(normaliseNotices({ announcements: 'x', tags: [tag] })).toEqual({ announcements: [], tags: [tag] });
  });

  it('drops notices whose fields are malformed and keeps the well-formed ones', () => {
    const good = { id: 'a', tone: 'shouting', text: 'Maintenance' };
    const reply = {
      announcements: [
        good,
        { id: 'b', tone: 'info', text: { not: 'text' } },
        { id: 7, tone: 'info', text: 'x' },
        { id: 'c', text: 'no tone' },
        { id: 'd', tone: 'info', text: 'x', eventAt: 12 },
        { id: 'e', tone: 'info', text: 'at {time}', eventAt: null },
        null,
        'text',
      ],
      tags: [{ id: 't', tone: 'info', text: ['x'] }, { id: 'u', tone: 'good', text: 'ok' }, 3],
    };
    expect(normaliseNotices(reply)).toEqual({
      announcements: [good, { id: 'e', tone: 'info', text: 'at {time}', eventAt: null }],
      tags: [{ id: 'u', tone: 'good', text: 'ok' }],
    });
  });

  it('fetches at mount, every 300 s and on focus, one at a time, and keeps the last notices on failure', async () => {
    vi.useFakeTimers();
    let reply: () => unknown = () => ({ announcements: [{ id: 'a', tone: 'info', text: 'one' }], tags: [] });
    const pending: Array<(v: unknown) => void> = [];
    const bridge = new FakeBridge()
      .on('native_launcher_notices', () => (reply === hold ? new Promise((r) => pending.push(r)) : reply()))
      .install();
    const hold = () => undefined;
    render(<NoticesProvider><Show /></NoticesProvider>);
    await act(async () => undefined);
    expect(screen.getByTestId('n').textContent).toBe('one/0');
    const count = () => bridge.calls.filter((c) => c.cmd === 'native_launcher_notices').length;
    reply = () => {
      throw 'CORE_APP_NOTICES_TASK';
    };
    await act(() => vi.advanceTimersByTimeAsync(300_000));
    expect(count()).toBe(2);
    expect(screen.getByTestId('n').textContent).toBe('one/0');
    reply = hold;
    await act(async () => window.dispatchEvent(new Event('focus')));
    await act(async () => window.dispatchEvent(new Event('focus')));
    expect(count()).toBe(3);
    await act(async () => pending[0]!({ announcements: [], tags: [{ id: 't', tone: 'good', text: 'Beta' }] }));
    expect(screen.getByTestId('n').textContent).toBe('/1');
  });

  it('does not redraw for an identical reply', async () => {
    let renders = 0;
    const Count = () => {
      useRawNotices();
      renders++;
      return null;
    };
    const bridge = new FakeBridge().on('native_launcher_notices', () => ({ announcements: [{ id: 'a', tone: 'info', text: 'same' }], tags: [] })).install();
    render(<NoticesProvider><Count /></NoticesProvider>);
    await act(async () => undefined);
    const after = renders;
    await act(async () => window.dispatchEvent(new Event('focus')));
    expect(bridge.calls.length).toBe(2);
    expect(renders).toBe(after);
  });
});

describe('the bell', () => {
  const mount = (servers: unknown, notices: unknown, play: unknown = null) => {
    new FakeBridge()
      .on('list_servers', () => servers)
      .on('native_launcher_notices', () => notices)
      .on('native_official_play', () => play)
      .onAny(() => null)
      .install();
    return render(
      <NoticesProvider>
        <ServersProvider>
          <NoticeBell />
        </ServersProvider>
      </NoticesProvider>,
    );
  };
  const official = [{ id: 'official', kind: 'official', selected: true }];

  it('with nothing to say shows no dot, a count of 0 and the empty line', async () => {
    const { container } = mount(official, { announcements: [], tags: [] });
    await act(async () => undefined);
    fireEvent.click(screen.getByRole('button', { name: 'Notifications: 0 new' }));
    expect(container.querySelector('.bell-dot')).toBeNull();
    expect(screen.getByText('No notifications right now.')).toBeTruthy();
  });

  it('on a local server hides the launcher notices and offers the warning', async () => {
    const local = [{ id: 'lan', kind: 'local', selected: true, acknowledged: true, name: 'My box' }];
    mount(local, { announcements: [{ id: 'a', tone: 'info', text: 'hidden here' }], tags: [] });
    await act(async () => undefined);
    fireEvent.click(screen.getByRole('button', { name: 'Notifications: 1 new' }));
    expect(screen.queryByText('hidden here')).toBeNull();
    expect(screen.getByRole('alert').dataset.notice).toBe('local');
    fireEvent.click(screen.getByRole('button', { name: 'Read the local server warning' }));
    expect(screen.getByRole('dialog', { name: 'Local server warning' })).toBeTruthy();
  });

  it('tells of an unavailable official server, cut to 300 characters, and Escape closes back to the button', async () => {
    mount(official, { announcements: [], tags: [] }, { available: false, message: `  ${'x'.repeat(400)} ` });
    await act(async () => undefined);
    const bell = screen.getByRole('button', { name: 'Notifications: 1 new' });
    fireEvent.click(bell);
    const banner = document.querySelector('[data-notice="official"]')!;
    expect(banner.textContent).toBe('x'.repeat(300));
    fireEvent.pointerDown(banner);
    expect(screen.getByRole('dialog', { name: 'Notifications' })).toBeTruthy();
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(screen.queryByRole('dialog', { name: 'Notifications' })).toBeNull();
    expect(document.activeElement).toBe(bell);
  });
});
