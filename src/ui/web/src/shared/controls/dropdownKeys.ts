import type { KeyboardEvent, MutableRefObject } from 'react';
import type { DropdownEntry } from './dropdownTypes';
import { typeAhead, type TypeAheadState } from './typeAhead';

/** What a key on a dropdown's field acts on. */
export interface DropdownKeyTarget {
  disabled: boolean;
  open: boolean;
  entries: DropdownEntry[];
  value: string | null;
  selectedIndex: number;
  active: number;
  typed: MutableRefObject<TypeAheadState>;
  openMenu: () => void;
  close: () => void;
  setActive: (update: (i: number) => number) => void;
  choose: (index: number) => void;
  onChange: (value: string) => void;
}

const isPrintable = (e: KeyboardEvent) => e.key.length === 1 && e.key !== ' ' && !e.ctrlKey && !e.altKey && !e.metaKey;

/**
 * The keys of a dropdown: closed, Enter, Space and the arrows open it and a letter chooses the
 * next option that starts so; open, the arrows, Home and End move, Enter and Space choose, Escape
 * and Tab close, a letter moves to the next entry that starts so.
 */
export function onDropdownKey(e: KeyboardEvent<HTMLDivElement>, d: DropdownKeyTarget) {
  const { entries } = d;
  if (d.disabled) return;
  if (!d.open) {
    if (['Enter', ' ', 'ArrowDown', 'ArrowUp'].includes(e.key)) {
      e.preventDefault();
      d.openMenu();
    } else if (isPrintable(e)) {
      const r = typeAhead(d.typed.current, e.key, performance.now(), entries, d.selectedIndex);
      d.typed.current = r.state;
      const found = r.index === null ? undefined : entries[r.index];
      if (found && !found.isAction && found.value !== d.value) d.onChange(found.value);
    }
    return;
  }
  switch (e.key) {
    case 'ArrowDown':
      e.preventDefault();
      d.setActive((i) => Math.min(i + 1, entries.length - 1));
      break;
    case 'ArrowUp':
      e.preventDefault();
      d.setActive((i) => Math.max(i - 1, 0));
      break;
    case 'Home':
      e.preventDefault();
      d.setActive(() => (entries.length > 0 ? 0 : -1));
      break;
    case 'End':
      e.preventDefault();
      d.setActive(() => entries.length - 1);
      break;
    case 'Enter':
    case ' ':
      e.preventDefault();
      if (d.active >= 0) d.choose(d.active);
      break;
    case 'Escape':
      e.preventDefault();
      e.stopPropagation();
      d.close();
      break;
    case 'Tab':
      d.close();
      break;
    default:
      if (isPrintable(e)) {
        const r = typeAhead(d.typed.current, e.key, performance.now(), entries, d.active);
        d.typed.current = r.state;
        if (r.index !== null) d.setActive(() => r.index as number);
      }
  }
}
