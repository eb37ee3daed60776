import { useEffect, useId, useRef, type MouseEvent, type ReactNode } from 'react';
import { createPortal } from 'react-dom';
import { isTopDialog, pushDialog, removeDialog } from './dialogStack';
import { CloseIcon } from './icons';

const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

export interface DialogProps {
  title: ReactNode;
  tone?: 'default' | 'danger';
  onClose: () => void;
  children?: ReactNode;
  footer?: ReactNode;
  /** An extra class of the dialog box (a wider dialog, say). */
  className?: string;
  /**
   * A dialog the player may leave at any time (a settings panel, not a question): it gets a close
   * button with this accessible name, and a press on the scrim closes it too.
   */
  closeLabel?: string;
}

export function Dialog({ title, tone = 'default', onClose, children, footer, className, closeLabel }: DialogProps) {
  const titleId = useId();
  const ref = useRef<HTMLDivElement>(null);
  const onCloseRef = useRef(onClose);
  onCloseRef.current = onClose;

  useEffect(() => {
    const id = Symbol('dialog');
    const previous = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    pushDialog(id);
    ref.current?.focus();

    const onKey = (e: KeyboardEvent) => {
      const dialog = ref.current;
      if (!dialog || !isTopDialog(id)) return;
      if (e.key === 'Escape') {
        // An open drop-down inside the dialog takes Escape first and closes only its menu.
        if (dialog.querySelector('[role="combobox"][aria-expanded="true"]')) return;
        e.stopPropagation();
        e.preventDefault();
        onCloseRef.current();
        return;
      }
      if (e.key !== 'Tab') return;
      const items = [...dialog.querySelectorAll<HTMLElement>(FOCUSABLE)];
      if (items.length === 0) {
        e.preventDefault();
        dialog.focus();
        return;
      }
      const first = items[0]!;
      const last = items[items.length - 1]!;
      const active = document.activeElement;
      if (e.shiftKey && (active === first || active === dialog)) {
        e.preventDefault();
        last.focus();
      } else if (!e.shiftKey && active === last) {
        e.preventDefault();
        first.focus();
      } else if (!dialog.contains(active)) {
        e.preventDefault();
        first.focus();
      }
    };
    document.addEventListener('keydown', onKey, true);
    return () => {
      document.removeEventListener('keydown', onKey, true);
      removeDialog(id);
      previous?.focus();
    };
  }, []);

  // Only a press that starts and ends on the scrim itself closes: a drag out of a field does not.
  const pressedScrim = useRef(false);
  const scrimHandlers = closeLabel
    ? {
        onMouseDown: (e: MouseEvent) => {
          pressedScrim.current = e.target === e.currentTarget;
        },
        onClick: (e: MouseEvent) => {
          if (pressedScrim.current && e.target === e.currentTarget) onCloseRef.current();
          pressedScrim.current = false;
        },
      }
    : {};

  return createPortal(
    <div className="modal-scrim" {...scrimHandlers}>
      <div
        ref={ref}
        className={['glass glass-strong modal', closeLabel ? 'is-closable' : null, className].filter(Boolean).join(' ')}
        data-tone={tone}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
      >
        <h2 id={titleId} className="modal-title">
          {title}
        </h2>
        {closeLabel && (
          <button type="button" className="icon-button modal-close" aria-label={closeLabel} title={closeLabel} onClick={() => onCloseRef.current()}>
            <CloseIcon width={16} height={16} />
          </button>
        )}
        <div className="modal-body">{children}</div>
        {footer && <div className="modal-footer">{footer}</div>}
      </div>
    </div>,
    document.body,
  );
}
