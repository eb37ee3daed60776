import {
  useCallback,
  useEffect,
  useId,
  useLayoutEffect,
  useRef,
  useState,
  type CSSProperties,
  type KeyboardEvent,
} from 'react';
import { createPortal } from 'react-dom';
import { useI18n } from '../i18n/useI18n';
import { placeMenu, type Placement } from './dropdownPlacement';
import { typeAhead, type TypeAheadState } from './typeAhead';
import { ChevronIcon, TickIcon } from './icons';

export interface DropdownOption {
  value: string;
  label: string;
  detail?: string;
  tag?: { tone: string; text: string };
}
export interface DropdownAction {
  value: string;
  label: string;
}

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

interface Entry {
  value: string;
  label: string;
  isAction: boolean;
  option?: DropdownOption;
}

const isPrintable = (e: KeyboardEvent) => e.key.length === 1 && e.key !== ' ' && !e.ctrlKey && !e.altKey && !e.metaKey;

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
  const [place, setPlace] = useState<Placement | null>(null);

  const entries: Entry[] = [
    ...options.map((o) => ({ value: o.value, label: o.label, isAction: false, option: o })),
    ...actions.map((a) => ({ value: a.value, label: a.label, isAction: true })),
  ];
  const selectedIndex = options.findIndex((o) => o.value === value);
  const selected = selectedIndex >= 0 ? options[selectedIndex] : undefined;

  const openMenu = useCallback(() => {
    if (disabled) return;
    setActive(selectedIndex >= 0 ? selectedIndex : entries.length > 0 ? 0 : -1);
    setPlace(null);
    setOpen(true);
  }, [disabled, selectedIndex, entries.length]);

  const close = useCallback(() => setOpen(false), []);

  const choose = (index: number) => {
    const entry = entries[index];
    if (!entry) return;
    setOpen(false);
    fieldRef.current?.focus();
    if (entry.isAction) onAction?.(entry.value);
    else if (entry.value !== value) onChange(entry.value);
  };

  useEffect(() => {
    if (disabled) setOpen(false);
  }, [disabled]);

  const reposition = useCallback(() => {
    const field = fieldRef.current;
    const menu = menuRef.current;
    if (!field || !menu) return;
    const r = field.getBoundingClientRect();
    const p = placeMenu(r, menu.scrollHeight, window.innerWidth, window.innerHeight);
    // A page zoomed through CSS (the headless host's interface size) measures in screen pixels but
    // places fixed boxes in its own zoomed ones.
    const zoom = parseFloat(getComputedStyle(document.documentElement).zoom) || 1;
    const unzoom = (v: number | undefined) => (v === undefined ? undefined : v / zoom);
    setPlace({
      ...p,
      left: p.left / zoom,
      width: p.width / zoom,
      maxHeight: p.maxHeight / zoom,
      top: unzoom(p.top),
      bottom: unzoom(p.bottom),
    });
  }, []);

  useLayoutEffect(() => {
    if (open) reposition();
  }, [open, entries.length, reposition]);

  useEffect(() => {
    if (!open) return;
    const onPointer = (e: PointerEvent) => {
      const target = e.target as Node | null;
      if (target && (fieldRef.current?.contains(target) || menuRef.current?.contains(target))) return;
      setOpen(false);
    };
    const onScroll = (e: Event) => {
      if (menuRef.current && e.target instanceof Node && menuRef.current.contains(e.target)) return;
      reposition();
    };
    document.addEventListener('pointerdown', onPointer, true);
    window.addEventListener('blur', close);
    window.addEventListener('resize', reposition);
    window.addEventListener('scroll', onScroll, true);
    return () => {
      document.removeEventListener('pointerdown', onPointer, true);
      window.removeEventListener('blur', close);
      window.removeEventListener('resize', reposition);
      window.removeEventListener('scroll', onScroll, true);
    };
  }, [open, close, reposition]);

  useEffect(() => {
    if (!open || active < 0) return;
    const el = document.getElementById(`${fieldId}-option-${active}`);
    el?.scrollIntoView?.({ block: 'nearest' });
  }, [open, active, fieldId]);

  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    if (disabled) return;
    if (!open) {
      if (['Enter', ' ', 'ArrowDown', 'ArrowUp'].includes(e.key)) {
        e.preventDefault();
        openMenu();
      } else if (isPrintable(e)) {
        const current = selectedIndex;
        const r = typeAhead(typed.current, e.key, performance.now(), entries, current);
        typed.current = r.state;
        const found = r.index === null ? undefined : entries[r.index];
        if (found && !found.isAction && found.value !== value) onChange(found.value);
      }
      return;
    }
    switch (e.key) {
      case 'ArrowDown':
        e.preventDefault();
        setActive((i) => Math.min(i + 1, entries.length - 1));
        break;
      case 'ArrowUp':
        e.preventDefault();
        setActive((i) => Math.max(i - 1, 0));
        break;
      case 'Home':
        e.preventDefault();
        setActive(entries.length > 0 ? 0 : -1);
        break;
      case 'End':
        e.preventDefault();
        setActive(entries.length - 1);
        break;
      case 'Enter':
      case ' ':
        e.preventDefault();
        if (active >= 0) choose(active);
        break;
      case 'Escape':
        e.preventDefault();
        e.stopPropagation();
        setOpen(false);
        break;
      case 'Tab':
        setOpen(false);
        break;
      default:
        if (isPrintable(e)) {
          const r = typeAhead(typed.current, e.key, performance.now(), entries, active);
          typed.current = r.state;
          if (r.index !== null) setActive(r.index);
        }
    }
  };

  const onBlur = (e: React.FocusEvent<HTMLDivElement>) => {
    const next = e.relatedTarget as Node | null;
    if (next && menuRef.current?.contains(next)) return;
    setOpen(false);
  };

  const menuStyle: CSSProperties = place
    ? {
        left: place.left,
        width: place.width,
        maxHeight: place.maxHeight,
        ...(place.top !== undefined ? { top: place.top } : { bottom: place.bottom }),
      }
    : {};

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
      {open &&
        createPortal(
          <ul
            ref={menuRef}
            id={listId}
            role="listbox"
            className="dropdown-menu"
            aria-labelledby={labelledBy}
            aria-label={labelledBy ? undefined : label}
            data-placement={place?.placement ?? 'down'}
            data-placed={place ? 'true' : 'false'}
            style={menuStyle}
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
                  className={[
                    'dropdown-option',
                    entry.isAction && 'dropdown-action is-action',
                    isSelected && 'is-selected',
                  ]
                    .filter(Boolean)
                    .join(' ')}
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
        )}
    </>
  );
}
