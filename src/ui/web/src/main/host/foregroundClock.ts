/**
 * How long a page has been in front (visible and focused) since `start`: the host counts a
 * confirmation only after the player had the time to read it, as it does for a native dialog.
 */
export function foregroundClock(doc: Document = document, now: () => number = () => performance.now()) {
  const inFront = () => doc.visibilityState === 'visible' && doc.hasFocus();
  let total = 0;
  let since: number | null = inFront() ? now() : null;
  const update = () => {
    const front = inFront();
    if (since !== null && !front) {
      total += now() - since;
      since = null;
    } else if (since === null && front) {
      since = now();
    }
  };
  const win = doc.defaultView;
  doc.addEventListener('visibilitychange', update);
  win?.addEventListener('focus', update);
  win?.addEventListener('blur', update);
  return {
    elapsed: () => Math.round(total + (since === null ? 0 : now() - since)),
    stop: () => {
      doc.removeEventListener('visibilitychange', update);
      win?.removeEventListener('focus', update);
      win?.removeEventListener('blur', update);
    },
  };
}
