import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { FakeBridge } from '../../test/fakeBridge';
import { installDragRegions, isDragPress } from './dragRegions';
import { TitleBar, WINDOW_RESIZED_EVENT } from './TitleBar';

function tree(html: string): HTMLElement {
  const host = document.createElement('div');
  host.innerHTML = html;
  document.body.append(host);
  return host;
}
const pathOf = (el: Element): Element[] => {
  const out: Element[] = [];
  for (let n: Element | null = el; n; n = n.parentElement) out.push(n);
  return out;
};

describe('drag regions', () => {
  const host = tree(`
    <header id="bar" data-qlm-drag-region="true"><h1 id="title">Title</h1>
      <button id="bell"><svg id="bell-icon"></svg></button>
      <div id="deep" data-qlm-drag-region="deep"><span id="in-deep">x</span>
        <div id="off" data-qlm-drag-region="false"><span id="in-off">y</span></div>
        <a id="link" href="#">l</a></div>
      <div id="tab" tabindex="0">t</div><div id="untab" tabindex="-1">u</div>
      <div id="role" role="switch">s</div><div id="edit" contenteditable="true">e</div>
      <div id="noedit" contenteditable="false">n</div>
    </header>`);
  const at = (id: string) => {
    const el = host.querySelector(`#${id}`)!;
    return isDragPress(pathOf(el), el);
  };
  it.each([
    ['bar', true],
    ['title', false],
    ['bell-icon', false],
    ['in-deep', true],
    ['in-off', false],
    ['link', false],
    ['tab', false],
    ['untab', false],
    ['role', false],
    ['edit', false],
    ['noedit', false],
  ])('a press on #%s drags: %s', (id, drags) => expect(at(id)).toBe(drags));

  it('moves on a single press, toggles on a double one, and ignores other buttons and third presses', () => {
    const bridge = new FakeBridge().onAny(() => null).install();
    const stop = installDragRegions();
    const bar = host.querySelector('#bar')!;
    const press = (init: MouseEventInit) => bar.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, cancelable: true, composed: true, ...init }));
    expect(press({ button: 0, detail: 1 })).toBe(false);
    press({ button: 0, detail: 2 });
    press({ button: 0, detail: 3 });
    press({ button: 2, detail: 1 });
    stop();
    expect(bridge.calls.map((c) => c.cmd)).toEqual(['window_start_dragging', 'window_toggle_maximize']);
  });
});

describe('the title bar', () => {
  it('is not drawn outside the application', () => {
    const { container } = render(<TitleBar />);
    expect(container.innerHTML).toBe('');
  });

  it('follows the maximised state through resize events and keeps it when a query fails', async () => {
    let answer: () => unknown = () => false;
    const bridge = new FakeBridge().on('window_is_maximized', () => answer()).onAny(() => null).install();
    render(<TitleBar />);
    await act(async () => undefined);
    expect(screen.getByRole('button', { name: 'Maximize' })).toBeTruthy();
    answer = () => true;
    await act(async () => bridge.emit(WINDOW_RESIZED_EVENT, null));
    expect(screen.getByRole('button', { name: 'Restore' })).toBeTruthy();
    answer = () => {
      throw 'Command window_is_maximized not found';
    };
    await act(async () => window.dispatchEvent(new Event('resize')));
    expect(screen.getByRole('button', { name: 'Restore' })).toBeTruthy();
  });

  it('sends each button its command; close asks the core to exit', async () => {
    const bridge = new FakeBridge().on('window_is_maximized', () => false).install();
    render(<TitleBar />);
    for (const name of ['Minimize', 'Maximize', 'Close']) fireEvent.click(screen.getByRole('button', { name }));
    await act(async () => undefined);
    expect(bridge.calls.map((c) => c.cmd).filter((c) => c !== 'window_is_maximized')).toEqual([
      'window_minimize',
      'window_toggle_maximize',
      'launcher_exit',
    ]);
    // The commands are missing in this bridge: nothing failed visibly.
    expect(screen.getByRole('button', { name: 'Maximize' })).toBeTruthy();
  });
});
