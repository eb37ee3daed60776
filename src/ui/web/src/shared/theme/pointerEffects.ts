/** Moves the light of `glow` panels with the pointer, at most once per animation frame. */
export function installPointerEffects(win: Window = window): () => void {
  let latest: PointerEvent | null = null;
  let frame = 0;
  const update = () => {
    frame = 0;
    const e = latest;
    if (!e || !(e.target instanceof Element)) return;
    const panel = e.target.closest<HTMLElement>('.glow');
    if (!panel) return;
    const box = panel.getBoundingClientRect();
    panel.style.setProperty('--mx', `${e.clientX - box.left}px`);
    panel.style.setProperty('--my', `${e.clientY - box.top}px`);
  };
  const onMove = (e: PointerEvent) => {
    latest = e;
    if (!frame) frame = win.requestAnimationFrame(update);
  };
  win.addEventListener('pointermove', onMove, { passive: true });
  return () => {
    win.removeEventListener('pointermove', onMove);
    if (frame) win.cancelAnimationFrame(frame);
  };
}

/** Whether motion is cut: no document, the player's preference, or the system's setting. */
export function prefersReducedMotion(): boolean {
  if (typeof document === 'undefined') return true;
  if (document.documentElement.dataset.motion === 'reduced') return true;
  return typeof window.matchMedia === 'function' && window.matchMedia('(prefers-reduced-motion: reduce)').matches;
}
