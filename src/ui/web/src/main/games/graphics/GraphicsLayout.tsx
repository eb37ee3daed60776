import { useId, type ReactNode } from 'react';

/** A setting's row: its label (and hint) beside its control, which the label names. */
export function Row({ label, hint, children, wide }: { label: string; hint?: string; children: (id: string) => ReactNode; wide?: boolean }) {
  const id = useId();
  return (
    <div className={wide ? 'graphics-row wide' : 'graphics-row'}>
      <div className="graphics-row-text">
        <span id={id} className="graphics-row-label">
          {label}
        </span>
        {hint && <span className="graphics-row-hint">{hint}</span>}
      </div>
      <div className="graphics-row-control">{children(id)}</div>
    </div>
  );
}

/** A titled group of rows. */
export function Group({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="graphics-group" aria-label={title}>
      <h4 className="graphics-group-title">{title}</h4>
      {children}
    </section>
  );
}
