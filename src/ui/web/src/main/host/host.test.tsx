import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { HostAnswer, HostSignal, QlmHost } from '../../shared/bridge/host';
import { foregroundClock } from './foregroundClock';
import { HostLayer } from './HostLayer';

/** A stand-in for the host script: the test plays the host stream's frames. */
class FakeHost implements QlmHost {
  handlers = new Set<(kind: HostSignal['kind'], payload: unknown) => void>();
  answers: Array<[number, HostAnswer]> = [];
  subscribe(handler: (kind: HostSignal['kind'], payload: unknown) => void) {
    this.handlers.add(handler);
    return () => this.handlers.delete(handler);
  }
  answerPrompt(id: number, answer: HostAnswer) {
    this.answers.push([id, answer]);
    return Promise.resolve(null);
  }
  openWindow = vi.fn(async (_label: string) => undefined);
  send(kind: HostSignal['kind'], payload: unknown) {
    act(() => this.handlers.forEach((h) => h(kind, payload)));
  }
}

function install() {
  const host = new FakeHost();
  Object.defineProperty(window, '__QLM_HOST__', { value: host, configurable: true });
  return host;
}

const question = (id: number, title = 'Open this link?') => ({
  id,
  kind: 'message',
  title,
  body: 'This link opens in your web browser.\n\nSite: news.example.net',
  buttons: [
    { id: 'confirm', label: 'Open in browser' },
    { id: 'cancel', label: 'Cancel' },
  ],
});

afterEach(() => {
  delete (window as { __QLM_HOST__?: unknown }).__QLM_HOST__;
  vi.restoreAllMocks();
});

describe('the host layer', () => {
  it('shows nothing in a window of the application', () => {
    const { container } = render(<HostLayer />);
    expect(container.innerHTML).toBe('');
  });

  it('shows one prompt at a time, oldest first, each once, and answers with the pressed button', async () => {
    const host = install();
    render(<HostLayer />);
    host.send('prompt', question(2, 'Second'));
    host.send('prompt', question(1, 'First'));
    host.send('prompt', question(1, 'First'));  // a page that reconnects is told again
    host.send('prompt', { id: 3, kind: 'message' });  // not a prompt: ignored
    const first = screen.getByRole('dialog', { name: 'First' });
    expect(within(first).getAllByRole('button').map((b) => b.textContent)).toEqual(['Cancel', 'Open in browser']);
    expect(document.activeElement?.textContent).toBe('Cancel');
    expect(within(first).getByText(/Site: news.example.net/).tagName).toBe('P');
    fireEvent.click(within(first).getByRole('button', { name: 'Open in browser' }));
    expect(host.answers[0]?.[0]).toBe(1);
    expect(host.answers[0]?.[1]).toMatchObject({ button: 'confirm' });
    // Gone at once on the answer; the next one shows.
    const second = screen.getByRole('dialog', { name: 'Second' });
    fireEvent.keyDown(second, { key: 'Escape' });
    expect(host.answers[1]).toEqual([2, { cancel: true }]);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('closes a prompt another page answered, and forgets everything when the stream starts again', () => {
    const host = install();
    render(<HostLayer />);
    host.send('prompt', question(5));
    host.send('prompt-closed', { id: 5 });
    expect(screen.queryByRole('dialog')).toBeNull();
    host.send('prompt', question(6));
    host.send('reset', null);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(host.answers).toEqual([]);
  });

  it('takes a typed folder, trimmed, and only a non-empty one', () => {
    const host = install();
    render(<HostLayer />);
    host.send('prompt', { id: 7, kind: 'folder', title: 'Choose where to install Gravewind', body: '', buttons: [] });
    const dialog = screen.getByRole('dialog', { name: 'Choose where to install Gravewind' });
    const field = within(dialog).getByLabelText('Folder');
    expect(document.activeElement).toBe(field);
    const choose = within(dialog).getByRole('button', { name: 'Choose folder' });
    fireEvent.change(field, { target: { value: '   ' } });
    expect(choose).toHaveProperty('disabled', true);
    fireEvent.change(field, { target: { value: '  /home/player/Games  ' } });
    fireEvent.click(choose);
    expect(host.answers).toEqual([[7, { folder: '/home/player/Games' }]]);
  });

  it.each([
    ['starts with the folder the host names', '/home/player/Games/Gravewind', '/home/player/Games/Gravewind'],
    ['starts empty without one', undefined, ''],
    ['ignores a folder that is not a text', 42, null],
  ])('a folder prompt %s', (_label, folder, shown) => {
    const host = install();
    render(<HostLayer />);
    host.send('prompt', { id: 9, kind: 'folder', title: 'Choose where to install Gravewind', body: '', buttons: [], ...(folder === undefined ? {} : { folder }) });
    if (shown === null) {
      expect(screen.queryByRole('dialog')).toBeNull();
      return;
    }
    const field = within(screen.getByRole('dialog', { name: 'Choose where to install Gravewind' })).getByLabelText('Folder') as HTMLInputElement;
    expect(field.value).toBe(shown);
    expect(document.activeElement).toBe(field);
  });

  it('keeps the folder dialog open with the reason when the host refuses the folder', async () => {
    const host = install();
    host.answerPrompt = (id, answer) => {
      host.answers.push([id, answer]);
      return host.answers.length === 1 ? Promise.reject({ status: 422, reason: 'dots' }) : Promise.resolve(null);
    };
    render(<HostLayer />);
    host.send('prompt', { id: 8, kind: 'folder', title: 'Choose where to install Gravewind', body: '', buttons: [] });
    const dialog = screen.getByRole('dialog', { name: 'Choose where to install Gravewind' });
    const field = within(dialog).getByLabelText('Folder');
    fireEvent.change(field, { target: { value: '/home/player/Games/../x' } });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Choose folder' }));
    await act(async () => undefined);
    within(dialog).getByRole('alert');
    expect(within(dialog).getByRole('alert').textContent).toBe('Leave out “.” and “..”: type the folder’s own path.');
    fireEvent.change(field, { target: { value: '/home/player/Games' } });
    expect(within(dialog).queryByRole('alert')).toBeNull();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Choose folder' }));
    await act(async () => undefined);
    expect(host.answers.map(([, a]) => a)).toEqual([{ folder: '/home/player/Games/../x' }, { folder: '/home/player/Games' }]);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('shows where another window is and asks the host, never the browser, to open it again', async () => {
    const host = install();
    const open = vi.spyOn(window, 'open');
    render(<HostLayer />);
    host.send('window', { label: 'confirm', title: 'Convert QLM Credits?', width: 460, height: 470, shown: false });
    host.send('window', { label: 'card', title: 'Card', width: 460, height: 470 });  // no page state: not a window
    const card = screen.getByRole('region', { name: 'Launcher windows' });
    within(card).getByText('The “Spend confirmation” window is waiting for you.');
    expect(within(card).queryByText(/Card payment/)).toBeNull();
    fireEvent.click(within(card).getByRole('button', { name: 'Open window' }));
    await act(async () => undefined);
    expect(host.openWindow).toHaveBeenCalledWith('confirm');
    expect(open).not.toHaveBeenCalled();
    host.send('window', { label: 'confirm', title: 'Convert QLM Credits?', width: 460, height: 470, shown: true });
    within(card).getByText('The “Spend confirmation” window is open in another browser window.');
    expect(within(card).queryByRole('button')).toBeNull();
    host.send('window-closed', { label: 'confirm' });
    expect(screen.queryByRole('region', { name: 'Launcher windows' })).toBeNull();
  });
});

describe('windows the system could not open', () => {
  const code = 'c'.repeat(64);
  const frame = (over: Record<string, unknown>) => ({ label: 'confirm', title: 'Convert QLM Credits?', width: 460, height: 470, shown: false, ...over });

  it("offers the window's address as a link of a new tab until it is used, then asks the host again", () => {
    const host = install();
    render(<HostLayer />);
    host.send('window', frame({ address: `http://127.0.0.1:41234/?qlm_open=${code}`, expiresInMs: 60000 }));
    const card = screen.getByRole('region', { name: 'Launcher windows' });
    within(card).getByText('Your system could not open the “Spend confirmation” window. Open it from here, in a new tab.');
    const link = within(card).getByRole('link', { name: 'Open window' });
    expect(link.getAttribute('href')).toBe(`http://127.0.0.1:41234/?qlm_open=${code}`);
    expect(link.getAttribute('target')).toBe('_blank');
    expect(link.getAttribute('rel')).toBe('noopener noreferrer');
    expect(within(card).queryByRole('button')).toBeNull();
    // Used once: the card asks the host for the next one.
    fireEvent.click(link);
    expect(within(card).queryByRole('link')).toBeNull();
    within(card).getByText('The “Spend confirmation” window is waiting for you.');
    fireEvent.click(within(card).getByRole('button', { name: 'Open window' }));
    expect(host.openWindow).toHaveBeenCalledWith('confirm');
    // Its page is shown: no address is kept for it.
    host.send('window', frame({ address: `http://127.0.0.1:41234/?qlm_open=${code}`, expiresInMs: 60000, shown: true }));
    within(card).getByText('The “Spend confirmation” window is open in another browser window.');
    expect(within(card).queryByRole('link')).toBeNull();
  });

  it('takes the offered address away once its time is up', () => {
    vi.useFakeTimers();
    try {
      const host = install();
      render(<HostLayer />);
      host.send('window', frame({ address: `http://127.0.0.1:41234/?qlm_open=${code}`, expiresInMs: 5000 }));
      screen.getByRole('link', { name: 'Open window' });
      act(() => vi.advanceTimersByTime(4900));
      screen.getByRole('link', { name: 'Open window' });
      act(() => vi.advanceTimersByTime(200));
      expect(screen.queryByRole('link')).toBeNull();
      screen.getByRole('button', { name: 'Open window' });
    } finally {
      vi.useRealTimers();
    }
  });

  it.each([
    ['another host', `http://127.0.0.2:41234/?qlm_open=${code}`, 60000],
    ['a site', `https://pay.example/?qlm_open=${code}`, 60000],
    ['a script', 'javascript:alert(1)', 60000],
    ['another path', `http://127.0.0.1:41234/card.html?qlm_open=${code}`, 60000],
    ['another query', `http://127.0.0.1:41234/?qlm_open=${code}&next=x`, 60000],
    ['a short code', 'http://127.0.0.1:41234/?qlm_open=abc', 60000],
    ['no port', `http://127.0.0.1/?qlm_open=${code}`, 60000],
    ['a name in the address', `http://me@127.0.0.1:41234/?qlm_open=${code}`, 60000],
    ['no lifetime', `http://127.0.0.1:41234/?qlm_open=${code}`, undefined],
    ['a lifetime that is no number', `http://127.0.0.1:41234/?qlm_open=${code}`, '60000'],
  ])('offers no link for %s', (_name, address, expiresInMs) => {
    const host = install();
    render(<HostLayer />);
    host.send('window', frame({ address, expiresInMs }));
    const card = screen.getByRole('region', { name: 'Launcher windows' });
    expect(within(card).queryByRole('link')).toBeNull();
    within(card).getByRole('button', { name: 'Open window' });
  });
});

describe('web pages the system could not open', () => {
  it('offers a web address as a link of its own tab, once, and drops every other address', () => {
    const host = install();
    render(<HostLayer />);
    for (const url of ['javascript:alert(1)', 'file:///etc/passwd', 'data:text/html,hi', 'not an address', 42])
      host.send('link', { url });
    host.send('link', null);
    expect(screen.queryByRole('region', { name: 'Launcher windows' })).toBeNull();
    host.send('link', { url: 'https://quillmor.example/legal/terms?lang=de' });
    host.send('link', { url: 'https://quillmor.example/legal/terms?lang=de' });
    const card = screen.getByRole('region', { name: 'Launcher windows' });
    within(card).getByText('A page of quillmor.example is ready to open.');
    const links = within(card).getAllByRole('link', { name: 'Open page' });
    expect(links).toHaveLength(1);
    expect(links[0]!.getAttribute('href')).toBe('https://quillmor.example/legal/terms?lang=de');
    expect(links[0]!.getAttribute('target')).toBe('_blank');
    expect(links[0]!.getAttribute('rel')).toBe('noopener noreferrer');
    // A new stream keeps what the player has not opened yet; opening it takes it away.
    host.send('reset', null);
    fireEvent.click(within(card).getByRole('link', { name: 'Open page' }));
    expect(screen.queryByRole('region', { name: 'Launcher windows' })).toBeNull();
  });
});

describe('the time in front', () => {
  it('counts only while the page is visible and focused', () => {
    let now = 0;
    let focused = true;
    vi.spyOn(document, 'hasFocus').mockImplementation(() => focused);
    const clock = foregroundClock(document, () => now);
    now = 1000;
    focused = false;
    window.dispatchEvent(new Event('blur'));
    now = 5000;
    expect(clock.elapsed()).toBe(1000);
    focused = true;
    window.dispatchEvent(new Event('focus'));
    now = 5600;
    expect(clock.elapsed()).toBe(1600);
    clock.stop();
  });
});
