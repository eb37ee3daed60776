import type { CSSProperties, RefObject } from 'react';
import { createPortal } from 'react-dom';
import type { Placement } from './dropdownPlacement';
import type { DropdownEntry } from './dropdownTypes';
import { TickIcon } from './icons';

export interface DropdownMenuProps {
  menuRef: RefObject<HTMLUListElement | null>;
  fieldId: string;
  listId: string;
  labelledBy?: string;
  label?: string;
  place: Placement | null;
  style: CSSProperties;
  entries: DropdownEntry[];
  value: string | null;
  active: number;
  setActive: (index: number) => void;
  choose: (index: number) => void;
}

/** The open list of a dropdown, on the page's body so that no box of the page cuts it off. */
export function DropdownMenu({ menuRef, fieldId, listId, labelledBy, label, place, style, entries, value, active, setActive, choose }: DropdownMenuProps) {
  return createPortal(
    <ul
      ref={menuRef}
      id={listId}
      role="listbox"
      className="dropdown-menu"
      aria-labelledby={labelledBy}
      aria-label={labelledBy ? undefined : label}
      data-placement={place?.placement ?? 'down'}
      data-placed={place ? 'true' : 'false'}
      style={style}
      onPointerDown={(e) => e.preventDefault()}
    >
      {entries.map((entry, i) => {
        const isSelected = !entry.isAction && entry.value === value;
        const detail = entry.option?.detail;
        return (
          <li
            key={`${entry.isAction ? 'a' : 'o'}-${entry.value}`}
            id={`${fieldId}-option-${i}`}
            role="option"
            className={['dropdown-option', entry.isAction && 'dropdown-action is-action', isSelected && 'is-selected'].filter(Boolean).join(' ')}
            aria-selected={isSelected}
            data-active={i === active}
            data-value={entry.value}
            title={detail ? `${entry.label} (${detail})` : entry.label}
            onPointerMove={() => setActive(i)}
            onClick={() => choose(i)}
          >
            <span className="dropdown-option-text">
              {entry.label}
              {detail && <span className="dropdown-option-detail">{detail}</span>}
            </span>
            {entry.option?.tag && (
              <span className={`dropdown-tag tone-${entry.option.tag.tone}`} data-tone={entry.option.tag.tone}>
                {entry.option.tag.text}
              </span>
            )}
            {isSelected && <TickIcon className="dropdown-option-tick" />}
          </li>
        );
      })}
    </ul>,
    document.body,
  );
}
