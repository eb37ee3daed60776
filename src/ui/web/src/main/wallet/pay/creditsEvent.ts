/** Raised on the window whenever the screens know the balance may have changed. */
export const CREDITS_CHANGED_EVENT = 'qlm:credits-changed';

export function notifyCreditsChanged(): void {
  window.dispatchEvent(new Event(CREDITS_CHANGED_EVENT));
}
