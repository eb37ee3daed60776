import { useEffect, useState } from 'react';
import { payApi } from '../../../shared/api';
import { CREDITS_CHANGED_EVENT } from './creditsEvent';

/**
 * The wallet balance, read at once, again when `refreshKey` changes, when the window gains focus
 * and when the credits-changed event is raised. A failed read keeps the last value; nothing is
 * read while disabled, and replies that come after the user is gone are dropped.
 */
export function useWalletBalance(enabled: boolean, refreshKey?: unknown): number | null {
  const [balance, setBalance] = useState<number | null>(null);
  useEffect(() => {
    if (!enabled) return;
    let live = true;
    const read = () => {
      payApi.wallet().then(
        (w) => live && setBalance(w.balanceCredits),
        () => undefined,
      );
    };
    read();
    window.addEventListener('focus', read);
    window.addEventListener(CREDITS_CHANGED_EVENT, read);
    return () => {
      live = false;
      window.removeEventListener('focus', read);
      window.removeEventListener(CREDITS_CHANGED_EVENT, read);
    };
  }, [enabled, refreshKey]);
  return balance;
}
