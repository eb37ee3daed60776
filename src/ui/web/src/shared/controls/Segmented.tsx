import type { CSSProperties } from 'react';

export interface SegmentedOption<T> {
  value: T;
  label: string;
}

/** One-of-N buttons in a track; the thumb slides under the pressed one. */
export function Segmented<T>({
  options,
  value,
  onChange,
  labelledBy,
}: {
  options: readonly SegmentedOption<T>[];
  value: T;
  onChange: (value: T) => void;
  labelledBy?: string;
}) {
  const index = Math.max(0, options.findIndex((o) => o.value === value));
  const style = { '--count': options.length, '--index': index } as CSSProperties;
  return (
    <div className="segmented" role="group" aria-labelledby={labelledBy} style={style}>
      <span className="segmented-thumb" aria-hidden="true" />
      {options.map((o) => (
        <button key={String(o.value)} type="button" aria-pressed={o.value === value} onClick={() => onChange(o.value)}>
          {o.label}
        </button>
      ))}
    </div>
  );
}
