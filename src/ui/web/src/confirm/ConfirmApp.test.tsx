import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen } from '@testing-library/react';
import { FakeBridge } from '../test/fakeBridge';
import { ConfirmApp } from './ConfirmApp';

const NONCE = 'ab'.repeat(32);

function payload(over: Record<string, unknown> = {}, prompt: Record<string, unknown> = {}) {
  return {
    nonce: NONCE,
    locale: 'en',
    dwellMs: 1800,
    scaleFactor: 1,
    prompt: {
      gameId: 'gravewind',
      game: 'Gravewind',
      title: 'Convert QLM Credits?',
      question: 'Convert 10 QLM Credits into 100 Platinum in Gravewind?',
      note: 'This cannot be undone.',
      spendCaption: 'You spend',
      spend: { value: '10', label: 'QLM Credits' },
      receiveCaption: 'You receive',
      receive: { value: '100', label: 'Platinum' },
      confirm: 'Convert 10 credits',
      cancel: 'Cancel',
      ...prompt,
    },
    ...over,
  };
}

let bridge: FakeBridge;

function show(value: unknown) {
  Object.defineProperty(window, '__QLM_SPEND_CONFIRM__', { value, configurable: true, writable: false });
  bridge = new FakeBridge();
  bridge.label = 'confirm';
  bridge.on('confirm_answer', () => null);
  window.__QLM_BRIDGE__ = bridge;
  return render(<ConfirmApp />);
}

const answers = () => bridge.calls.filter((c) => c.cmd === 'confirm_answer').map((c) => c.args);
const accept = () => document.querySelector<HTMLButtonElement>('.confirm-accept')!;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'performance', 'Date'] });
  Object.defineProperty(window, 'devicePixelRatio', { value: 1, configurable: true });
});
afterEach(() => {
  vi.useRealTimers();
  delete (window as { __QLM_SPEND_CONFIRM__?: unknown }).__QLM_SPEND_CONFIRM__;
});

describe('the spend confirmation page', () => {
  it.each([
    ['no object', null],
    ['short nonce', payload({ nonce: 'ab' })],
    ['dwell above ten seconds', payload({ dwellMs: 10001 })],
    ['scale 0.4', payload({ scaleFactor: 0.4 })],
    ['33-character value', payload({}, { spend: { value: 'x'.repeat(33), label: 'QLM Credits' } })],
    ['601-character title', payload({}, { title: 'x'.repeat(601) })],
    ['bad game id', payload({}, { gameId: 'Grave Wind' })],
  ])('stays empty for a payload with %s', (_, value) => {
    const { container } = show(value);
    expect(container.querySelector('.confirm-shell')).toBeNull();
    expect(answers()).toEqual([]);
  });

  it('shows every text as text, in the payload language', () => {
    show(payload({ locale: 'pt-BR' }, { title: '<b>Convert</b>', note: '<img src=x onerror=alert(1)>' }));
    expect(screen.getByRole('heading').textContent).toBe('<b>Convert</b>');
    expect(document.querySelector('b')).toBeNull();
    expect(document.querySelector('.confirm-note img')).toBeNull();
    expect(document.title).toBe('<b>Convert</b>');
    expect(document.documentElement.lang).toBe('pt-BR');
    expect(screen.getByRole('alertdialog').getAttribute('aria-describedby')).toBe('confirm-question confirm-note');
    expect(screen.getByRole('img', { name: 'em troca de' })).toBeTruthy();
    expect(document.querySelector('.confirm-receive .confirm-value')!.textContent).toBe('100');
  });

  it('counts a yes only from the player, after the dwell', () => {
    show(payload());
    const decline = screen.getByRole<HTMLButtonElement>('button', { name: 'Cancel' });
    expect(document.activeElement).toBe(decline);
    expect(accept().disabled).toBe(true);
    expect(accept().dataset.ready).toBe('false');
    // A pointer that was already over the button before it became ready does not count.
    fireEvent.pointerEnter(accept());
    act(() => void vi.advanceTimersByTime(1800));
    expect(accept().dataset.ready).toBe('true');
    expect(document.activeElement).toBe(decline);
    fireEvent.pointerDown(accept());
    fireEvent.click(accept(), { detail: 1 });
    expect(answers()).toEqual([]);
    vi.advanceTimersByTime(10);
    fireEvent.pointerMove(accept());
    fireEvent.pointerDown(accept());
    fireEvent.click(accept(), { detail: 1 });
    expect(answers()).toEqual([{ nonce: NONCE, accept: true }]);
    expect(decline.disabled).toBe(true);
    fireEvent.click(decline);
    expect(answers()).toHaveLength(1);
  });

  it('takes a keyboard yes only on a button focused after the dwell, and restarts it on focus changes', () => {
    show(payload());
    act(() => void vi.advanceTimersByTime(1000));
    act(() => void window.dispatchEvent(new Event('blur')));
    act(() => void vi.advanceTimersByTime(1000));
    expect(accept().dataset.ready).toBe('false');
    act(() => void vi.advanceTimersByTime(800));
    expect(accept().dataset.ready).toBe('true');
    fireEvent.click(accept(), { detail: 0 });
    expect(answers()).toEqual([]);
    vi.advanceTimersByTime(10);
    accept().focus();
    fireEvent.click(accept(), { detail: 0 });
    expect(answers()).toEqual([{ nonce: NONCE, accept: true }]);
  });

  it('answers no for Escape, for the decline button and for a monitor of another scale', () => {
    show(payload());
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(answers()).toEqual([{ nonce: NONCE, accept: false }]);
    fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(answers()).toHaveLength(1);
  });

  it.each([
    ['a yes the core took', true, null, 'Confirmed. The launcher goes ahead; you can close this window.'],
    ['a no the core took', false, null, 'Declined. Nothing was spent; you can close this window.'],
    ['an answer the core refused', true, 'the window is gone', 'This question is no longer open. You can close this window.'],
  ])('says it is done after %s, in place of the note', async (_name, yes, refusal, text) => {
    show(payload({ dwellMs: 0 }));
    if (refusal) {
      bridge.on('confirm_answer', () => {
        throw refusal;
      });
    }
    expect(screen.queryByRole('status')).toBeNull();
    if (yes) {
      vi.advanceTimersByTime(10);
      accept().focus();
      fireEvent.click(accept(), { detail: 0 });
    } else {
      fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    }
    expect(answers()).toEqual([{ nonce: NONCE, accept: yes }]);
    await act(async () => undefined);
    expect(screen.getByRole('status').textContent).toBe(text);
    expect(screen.queryByText('This cannot be undone.')).toBeNull();
    for (const b of screen.getAllByRole<HTMLButtonElement>('button')) expect(b.disabled).toBe(true);
  });

  it('draws the game it names: its art for a game the interface knows, an empty square for another', () => {
    const known = show(payload());
    expect(document.querySelector<HTMLImageElement>('img.confirm-game-icon')?.getAttribute('src')).toMatch(/cover/);
    expect(document.querySelector('.confirm-game-icon-empty')).toBeNull();
    known.unmount();
    show(payload({}, { gameId: 'other-game', game: 'Other' }));
    expect(document.querySelector('img.confirm-game-icon')).toBeNull();
    expect(document.querySelector('.confirm-game-icon-empty')).toBeTruthy();
  });

  it('answers no at once when the page is drawn at another scale', () => {
    Object.defineProperty(window, 'devicePixelRatio', { value: 1.25, configurable: true });
    show(payload());
    expect(answers()).toEqual([{ nonce: NONCE, accept: false }]);
  });
});
