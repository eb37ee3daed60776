import { describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { Button } from './Button';
import { Dialog } from './Dialog';
import { Dropdown, type DropdownOption } from './Dropdown';
import { placeMenu } from './dropdownPlacement';
import { typeAhead } from './typeAhead';
import { Banner, ErrorBanner } from './Banner';
import { Field } from './Field';
import { Switch } from './Switch';

describe('Button', () => {
  it('is disabled and busy while loading and cannot be pressed', async () => {
    const onClick = vi.fn();
    render(<Button loading onClick={onClick}>Save</Button>);
    const b = screen.getByRole('button');
    expect(b).toHaveProperty('disabled', true);
    expect(b.getAttribute('aria-busy')).toBe('true');
    expect(b.textContent).toBe('Please wait…');
    expect(b.querySelector('.spinner')).not.toBeNull();
    await userEvent.click(b);
    expect(onClick).not.toHaveBeenCalled();
  });

  it.each([
    [{}, 'btn btn-primary'],
    [{ variant: 'discord', size: 'sm', block: true }, 'btn btn-secondary btn-discord btn-sm btn-block'],
    [{ variant: 'google', size: 'lg' }, 'btn btn-google btn-lg'],
  ] as const)('classes for %j', (props, classes) => {
    render(<Button {...props}>x</Button>);
    expect(screen.getByRole('button').className).toBe(classes);
  });
});

describe('Field, Banner and Switch', () => {
  it('points the input at its error, or else its hint', () => {
    const { rerender } = render(<Field label="Name" hint="Letters only" />);
    const input = screen.getByLabelText('Name');
    expect(document.getElementById(input.getAttribute('aria-describedby')!)?.textContent).toBe('Letters only');
    rerender(<Field label="Name" hint="Letters only" error="Too short" />);
    expect(input.getAttribute('aria-invalid')).toBe('true');
    expect(screen.getByRole('alert').textContent).toBe('Too short');
    expect(input.getAttribute('aria-describedby')).toBe(screen.getByRole('alert').id);
  });

  it('gives banners their roles and a dismiss button', async () => {
    const onDismiss = vi.fn();
    render(<><Banner tone="success" onDismiss={onDismiss}>Done</Banner><Banner>Bad</Banner></>);
    expect(screen.getByRole('status').className).toBe('banner success');
    expect(screen.getByRole('alert').className).toBe('banner danger');
    await userEvent.click(screen.getByRole('button', { name: 'Dismiss' }));
    expect(onDismiss).toHaveBeenCalledOnce();
  });

  it('offers the captcha retry only for that failure and a handler', async () => {
    const retry = vi.fn();
    const { rerender } = render(<ErrorBanner error={{ code: 'AUTH_CAPTCHA_REQUIRED', status: 403 }} onRetryWithCaptcha={retry} />);
    expect(screen.getByRole('alert').textContent).toContain('Complete the verification to continue.');
    await userEvent.click(screen.getByRole('button', { name: 'Verify and try again' }));
    expect(retry).toHaveBeenCalledOnce();
    rerender(<ErrorBanner error={{ code: 'RATE_LIMITED', status: 429 }} onRetryWithCaptcha={retry} />);
    expect(screen.queryByRole('button')).toBeNull();
    rerender(<ErrorBanner error={null} />);
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('switch reports the opposite state', async () => {
    const onChange = vi.fn();
    render(<Switch checked={false} onChange={onChange} label="Reduce motion" />);
    await userEvent.click(screen.getByRole('switch', { name: 'Reduce motion' }));
    expect(onChange).toHaveBeenCalledWith(true);
  });
});

function Stack() {
  const [lower, setLower] = useState(true);
  const [upper, setUpper] = useState(false);
  return (
    <>
      <button>outside</button>
      {lower && (
        <Dialog title="Lower" onClose={() => setLower(false)}>
          <button onClick={() => setUpper(true)}>open upper</button>
          <button>second</button>
        </Dialog>
      )}
      {upper && (
        <Dialog title="Upper" onClose={() => setUpper(false)}>
          <p>No controls here.</p>
        </Dialog>
      )}
    </>
  );
}

describe('Dialog', () => {
  it('closes only the upper dialog on Escape and gives the focus back', async () => {
    render(<Stack />);
    const opener = screen.getByRole('button', { name: 'open upper' });
    opener.focus();
    await userEvent.click(opener);
    expect(screen.getAllByRole('dialog')).toHaveLength(2);
    const upper = screen.getByRole('dialog', { name: 'Upper' });
    expect(document.activeElement).toBe(upper);
    await userEvent.keyboard('{Tab}');
    expect(document.activeElement).toBe(upper);
    await userEvent.keyboard('{Escape}');
    expect(screen.getAllByRole('dialog')).toHaveLength(1);
    expect(document.activeElement).toBe(opener);
  });

  it('keeps Tab inside the dialog', async () => {
    render(<Stack />);
    const first = screen.getByRole('button', { name: 'open upper' });
    const last = screen.getByRole('button', { name: 'second' });
    last.focus();
    await userEvent.keyboard('{Tab}');
    expect(document.activeElement).toBe(first);
    await userEvent.keyboard('{Shift>}{Tab}{/Shift}');
    expect(document.activeElement).toBe(last);
  });

  it('does not close when the scrim is pressed', async () => {
    const onClose = vi.fn();
    render(<Dialog title="T" onClose={onClose} />);
    await userEvent.click(document.querySelector('.modal-scrim')!);
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.queryByRole('button', { name: 'Close' })).toBeNull();
  });

  it('a dialog the player may leave closes by its button and a press on the scrim, not by a drag out of it', async () => {
    const onClose = vi.fn();
    render(
      <Dialog title="T" onClose={onClose} closeLabel="Close">
        <input aria-label="field" />
      </Dialog>,
    );
    const scrim = document.querySelector('.modal-scrim')!;
    // A press that starts in the field and ends on the scrim is a drag, not a press outside.
    fireEvent.mouseDown(screen.getByLabelText('field'));
    fireEvent.click(scrim);
    expect(onClose).not.toHaveBeenCalled();
    await userEvent.click(scrim);
    await userEvent.click(screen.getByRole('button', { name: 'Close' }));
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});

const fruits: DropdownOption[] = ['Apple', 'Pear', 'Plum', 'Pomelo', 'Quince'].map((l) => ({ value: l.toLowerCase(), label: l }));

function Picker({ initial = null as string | null, onChange = (_: string) => {}, onAction = (_: string) => {} }) {
  const [value, setValue] = useState<string | null>(initial);
  return (
    <Dropdown
      label="Fruit"
      value={value}
      options={fruits}
      actions={[{ value: 'more', label: 'Pick more…' }]}
      onChange={(v) => {
        onChange(v);
        setValue(v);
      }}
      onAction={onAction}
    />
  );
}

describe('Dropdown', () => {
  it('opens on the selected option, moves with the arrows and chooses with Enter', async () => {
    const onChange = vi.fn();
    render(<Picker initial="pear" onChange={onChange} />);
    const field = screen.getByRole('combobox', { name: 'Fruit' });
    field.focus();
    await userEvent.keyboard('{ArrowDown}');
    expect(field.getAttribute('aria-expanded')).toBe('true');
    expect(field.getAttribute('aria-activedescendant')).toBe(`${field.id}-option-1`);
    await userEvent.keyboard('{ArrowDown}{ArrowDown}{Enter}');
    expect(onChange).toHaveBeenCalledWith('pomelo');
    expect(field.getAttribute('aria-expanded')).toBe('false');
    expect(document.activeElement).toBe(field);
  });

  it('stops at the ends and reaches the action with End', async () => {
    const onAction = vi.fn();
    render(<Picker onAction={onAction} />);
    const field = screen.getByRole('combobox');
    field.focus();
    await userEvent.keyboard('{Enter}{ArrowUp}');
    expect(field.getAttribute('aria-activedescendant')).toBe(`${field.id}-option-0`);
    await userEvent.keyboard('{End}{ArrowDown}{Enter}');
    expect(onAction).toHaveBeenCalledWith('more');
  });

  it('calls no change handler for the option already chosen', async () => {
    const onChange = vi.fn();
    render(<Picker initial="plum" onChange={onChange} />);
    await userEvent.click(screen.getByRole('combobox'));
    await userEvent.click(screen.getByRole('option', { name: 'Plum' }));
    expect(onChange).not.toHaveBeenCalled();
    expect(screen.queryByRole('listbox')).toBeNull();
  });

  it('selects by type-ahead while closed', async () => {
    const onChange = vi.fn();
    render(<Picker initial="apple" onChange={onChange} />);
    screen.getByRole('combobox').focus();
    await userEvent.keyboard('p');
    expect(onChange).toHaveBeenLastCalledWith('pear');
    await userEvent.keyboard('o');
    expect(onChange).toHaveBeenLastCalledWith('pomelo');
    expect(screen.queryByRole('listbox')).toBeNull();
  });

  it('closes on a press outside', async () => {
    render(<><Picker /><button>elsewhere</button></>);
    await userEvent.click(screen.getByRole('combobox'));
    expect(screen.getByRole('listbox')).toBeTruthy();
    await userEvent.click(screen.getByRole('button', { name: 'elsewhere' }));
    expect(screen.queryByRole('listbox')).toBeNull();
  });

  it('places its menu under the field on a page zoomed through CSS', async () => {
    document.documentElement.style.zoom = '0.5';
    try {
      render(<Picker />);
      const field = screen.getByRole('combobox');
      const box = { top: 100, bottom: 136, left: 200, right: 460, width: 260, height: 36, x: 200, y: 100 };
      vi.spyOn(field.parentElement as HTMLElement, 'getBoundingClientRect').mockReturnValue({ ...box, toJSON: () => box });
      vi.spyOn(field, 'getBoundingClientRect').mockReturnValue({ ...box, toJSON: () => box });
      await userEvent.click(field);
      const menu = screen.getByRole('listbox');
      // Screen pixels halved: the zoomed page doubles them back on screen.
      expect([menu.style.left, menu.style.top, menu.style.width]).toEqual(['400px', '284px', '520px']);
    } finally {
      document.documentElement.style.zoom = '';
    }
  });

  it('takes Escape inside a dialog before the dialog does', async () => {
    const onClose = vi.fn();
    render(
      <Dialog title="Choose" onClose={onClose}>
        <Picker />
      </Dialog>,
    );
    const field = screen.getByRole('combobox');
    field.focus();
    await userEvent.keyboard('{Enter}');
    expect(screen.getByRole('listbox')).toBeTruthy();
    await userEvent.keyboard('{Escape}');
    expect(screen.queryByRole('listbox')).toBeNull();
    expect(onClose).not.toHaveBeenCalled();
    await userEvent.keyboard('{Escape}');
    expect(onClose).toHaveBeenCalledOnce();
  });

  it('names its list and marks its state with classes', async () => {
    render(<Picker initial="gone" />);
    const field = screen.getByRole('combobox', { name: 'Fruit' });
    expect(field.textContent).toContain('Choose');
    await userEvent.click(field);
    const list = screen.getByRole('listbox', { name: 'Fruit' });
    expect(list.id).toBe(`${field.id}-listbox`);
    expect(field.getAttribute('aria-controls')).toBe(list.id);
    expect(field.classList.contains('is-open')).toBe(true);
    // A value no option has: the first entry is active.
    expect(field.getAttribute('aria-activedescendant')).toBe(`${field.id}-option-0`);
    expect(screen.getByRole('option', { name: 'Pick more…' }).classList.contains('is-action')).toBe(true);
    await userEvent.click(screen.getByRole('option', { name: 'Pear' }));
    await userEvent.click(field);
    expect(screen.getByRole('option', { name: 'Pear' }).classList.contains('is-selected')).toBe(true);
  });

  it('never opens while disabled', () => {
    render(<Dropdown label="X" value={null} options={fruits} disabled onChange={() => {}} />);
    const field = screen.getByRole('combobox');
    fireEvent.click(field);
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(field.getAttribute('aria-expanded')).toBe('false');
    expect(field.classList.contains('is-disabled')).toBe(true);
    expect(field.textContent).toContain('Choose');
  });
});

describe('type-ahead', () => {
  const entries = fruits.map((f) => ({ label: f.label, isAction: false }));
  it('steps through entries with one repeated letter and narrows with more', () => {
    let s = { buffer: '', at: -Infinity };
    let r = typeAhead(s, 'p', 0, entries, 0);
    expect(r.index).toBe(1);
    r = typeAhead(r.state, 'p', 100, entries, 1);
    expect(r.index).toBe(2);
    r = typeAhead(r.state, 'o', 200, entries, 2);
    expect(r.state.buffer).toBe('po');
    expect(r.index).toBe(3);
    s = r.state;
    r = typeAhead(s, 'q', 200 + 601, entries, 3);
    expect(r.state.buffer).toBe('q');
    expect(r.index).toBe(4);
    r = typeAhead({ buffer: '', at: 0 }, 'a', 0, entries, 4);
    expect(r.index).toBe(0);
    expect(typeAhead({ buffer: '', at: 0 }, 'a', 0, [{ label: 'Add', isAction: true }], -1).index).toBeNull();
  });
});

describe('menu placement', () => {
  const field = (top: number) => ({ top, bottom: top + 36, left: 100, width: 260 });
  it('opens upwards only when it does not fit below and there is more room above', () => {
    const near = placeMenu(field(600), 300, 1120, 700);
    expect(near.placement).toBe('up');
    expect(near.maxHeight).toBe(320);
    expect(near.bottom).toBe(700 - 594);
    const equal = placeMenu({ top: 350 - 18 - 0, bottom: 350 + 18, left: 0, width: 200 }, 400, 800, 700);
    expect(equal.placement).toBe('down');
    const down = placeMenu(field(100), 200, 1120, 700);
    expect(down).toMatchObject({ placement: 'down', top: 142, left: 100, width: 260, maxHeight: 320 });
    const tight = placeMenu(field(500), 500, 1120, 700);
    expect(tight).toMatchObject({ placement: 'up', maxHeight: 320 });
    const short = placeMenu(field(300), 500, 1120, 500);
    expect(short.maxHeight).toBe(Math.min(320, 300 - 16));
  });
  it('keeps 10 px from the window edges', () => {
    expect(placeMenu({ top: 0, bottom: 30, left: -50, width: 300 }, 10, 1000, 700).left).toBe(10);
    expect(placeMenu({ top: 0, bottom: 30, left: 900, width: 300 }, 10, 1000, 700).left).toBe(690);
    expect(placeMenu({ top: 0, bottom: 30, left: 0, width: 300 }, 10, 200, 700).width).toBe(180);
  });
});
