import { useCallback, useEffect, useId, useRef, useState, type KeyboardEvent } from 'react';
import { useI18n } from '../i18n/useI18n';
import { DropdownMenu } from './DropdownMenu';
import { onDropdownKey } from './dropdownKeys';
import type { DropdownAction, DropdownEntry, DropdownOption } from './dropdownTypes';
import { ChevronIcon } from './icons';
import type { TypeAheadState } from './typeAhead';
import { useMenuPlacement } from './useMenuPlacement';

export type { DropdownAction, DropdownOption } from './dropdownTypes';

export interface DropdownProps {
  id?: string;
  labelledBy?: string;
  label?: string;
  value: string | null;
  options: readonly DropdownOption[];
  actions?: readonly DropdownAction[];
  placeholder?: string;
  disabled?: boolean;
  className?: string;
  onChange: (value: string) => void;
  onAction?: (value: string) => void;
}

export function Dropdown({
  id,
  labelledBy,
  label,
  value,
  options,
  actions = [],
  placeholder,
  disabled = false,
  className,
  onChange,
  onAction,
}: DropdownProps) {
  const { t } = useI18n();
  const generated = useId();
  const fieldId = id ?? `dd${generated.replace(/[^a-zA-Z0-9_-]/g, '')}`;
  const listId = `${fieldId}-listbox`;
  const fieldRef = useRef<HTMLDivElement>(null);
  const menuRef = useRef<HTMLUListElement>(null);
  const typed = useRef<TypeAheadState>({ buffer: '', at: -Infinity });
  const [open, setOpen] = useState(false);
  const [active, setActive] = useState(-1);

  const entries: DropdownEntry[] = [
    ...options.map((o) => ({ value: o.value, label: o.label, isAction: false, option: o })),
    ...actions.map((a) => ({ value: a.value, label: a.label, isAction: true })),
  ];
  const selectedIndex = options.findIndex((o) => o.value === value);
  const selected = selectedIndex >= 0 ? options[selectedIndex] : undefined;

  const close = useCallback(() => setOpen(false), []);

  useEffect(() => {
    if (disabled) setOpen(false);
  }, [disabled]);

  const { place, unplace, menuStyle } = useMenuPlacement(open, fieldRef, menuRef, entries.length, close);

  const openMenu = () => {
    if (disabled) return;
    setActive(selectedIndex >= 0 ? selectedIndex : entries.length > 0 ? 0 : -1);
    unplace();
    setOpen(true);
  };

  const choose = (index: number) => {
    const entry = entries[index];
    if (!entry) return;
    setOpen(false);
    fieldRef.current?.focus();
    if (entry.isAction) onAction?.(entry.value);
    else if (entry.value !== value) onChange(entry.value);
  };

  useEffect(() => {
    if (!open || active < 0) return;
    const el = document.getElementById(`${fieldId}-option-${active}`);
    el?.scrollIntoView?.({ block: 'nearest' });
  }, [open, active, fieldId]);

  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) =>
    onDropdownKey(e, { disabled, open, entries, value, selectedIndex, active, typed, openMenu, close, setActive, choose, onChange });

  const onBlur = (e: React.FocusEvent<HTMLDivElement>) => {
    const next = e.relatedTarget as Node | null;
    if (next && menuRef.current?.contains(next)) return;
    setOpen(false);
  };

  return (
    <>
      <div
        ref={fieldRef}
        id={fieldId}
        role="combobox"
        className={['dropdown', open && 'is-open', disabled && 'is-disabled', className].filter(Boolean).join(' ')}
        tabIndex={disabled ? -1 : 0}
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-controls={open ? listId : undefined}
        aria-activedescendant={open && active >= 0 ? `${fieldId}-option-${active}` : undefined}
        aria-disabled={disabled}
        aria-labelledby={labelledBy}
        aria-label={labelledBy ? undefined : label}
        onClick={() => (open ? setOpen(false) : openMenu())}
        onKeyDown={onKeyDown}
        onBlur={onBlur}
      >
        <span className={selected ? 'dropdown-value' : 'dropdown-value dropdown-placeholder'}>
          {selected ? selected.label : (placeholder ?? t('about.dropdown.choose'))}
          {selected?.detail && <span className="dropdown-option-detail">{selected.detail}</span>}
        </span>
        {selected?.tag && (
          <span className={`dropdown-tag tone-${selected.tag.tone}`} data-tone={selected.tag.tone}>
            {selected.tag.text}
          </span>
        )}
        <ChevronIcon className="dropdown-chevron" />
      </div>
      {open && (
        <DropdownMenu
          menuRef={menuRef}
          fieldId={fieldId}
          listId={listId}
          labelledBy={labelledBy}
          label={label}
          place={place}
          style={menuStyle}
          entries={entries}
          value={value}
          active={active}
          setActive={setActive}
          choose={choose}
        />
      )}
    </>
  );
}
