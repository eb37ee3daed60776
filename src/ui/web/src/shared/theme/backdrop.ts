/**
 * Marks the page whose web view draws no blur behind a panel (`data-backdrop="none"` on the root),
 * so the panels there are opaque. The GTK window paints without compositing and turns the blur
 * off; only the unprefixed property tells: the prefixed one still parses where nothing is drawn.
 */
export function markBackdrop(
  root: HTMLElement = document.documentElement,
  supports: (property: string, value: string) => boolean = (p, v) => typeof CSS !== 'undefined' && CSS.supports(p, v),
): void {
  root.dataset.backdrop = supports('backdrop-filter', 'blur(1px)') ? 'blur' : 'none';
}

if (typeof document !== 'undefined') markBackdrop();
