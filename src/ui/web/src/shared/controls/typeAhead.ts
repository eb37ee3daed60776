export const TYPE_AHEAD_RESET_MS = 600;

export interface TypeAheadState {
  buffer: string;
  at: number;
}

export interface Searchable {
  label: string;
  isAction: boolean;
}

/**
 * Adds a key to the type-ahead buffer and finds the entry it names. A repeated single letter steps
 * through the entries starting with it; a longer buffer keeps the current entry while it matches.
 */
export function typeAhead(
  state: TypeAheadState,
  key: string,
  now: number,
  entries: readonly Searchable[],
  current: number,
): { state: TypeAheadState; index: number | null } {
  let buffer = now - state.at > TYPE_AHEAD_RESET_MS ? '' : state.buffer;
  buffer += key.toLowerCase();
  if (buffer.length > 1 && [...buffer].every((c) => c === buffer[0])) buffer = buffer[0]!;
  const next = { buffer, at: now };
  const n = entries.length;
  if (n === 0) return { state: next, index: null };
  const start = buffer.length === 1 ? current + 1 : Math.max(current, 0);
  for (let step = 0; step < n; step++) {
    const i = (((start + step) % n) + n) % n;
    const e = entries[i]!;
    if (!e.isAction && e.label.toLowerCase().startsWith(buffer)) return { state: next, index: i };
  }
  return { state: next, index: null };
}
