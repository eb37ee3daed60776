// The waits of the store's polls: a followed payment and the USDT deposit list.
import type { PaymentState } from '../../../shared/api/payTypes';

export const PAYMENT_POLL_LIMIT_MS = 1_800_000;

/** A payment is settled once it is neither created nor processing. */
export const isSettled = (state: PaymentState): boolean => state !== 'created' && state !== 'processing';

/** 3 s for two minutes, 5 s until ten, then 10 s; doubled per failure in a row (five at most), 60 s at most. */
export function paymentPollDelay(elapsedMs: number, failures: number): number {
  const base = elapsedMs < 120_000 ? 3_000 : elapsedMs < 600_000 ? 5_000 : 10_000;
  if (failures <= 0) return base;
  return Math.min(base * 2 ** Math.min(failures, 5), 60_000);
}

/** 15 s, doubled per failure in a row (three at most), 120 s at most. */
export function depositPollDelay(failures: number): number {
  if (failures <= 0) return 15_000;
  return Math.min(15_000 * 2 ** Math.min(failures, 3), 120_000);
}
