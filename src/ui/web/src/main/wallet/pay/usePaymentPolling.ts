import { useEffect, useRef, useState } from 'react';
import { payApi } from '../../../shared/api';
import type { PaymentView } from '../../../shared/api/payTypes';
import { isSettled, PAYMENT_POLL_LIMIT_MS, paymentPollDelay } from './polling';

/**
 * Follows one payment until it settles: its status is asked on the schedule of `paymentPollDelay`
 * for at most 30 minutes, and `onSettled` is called once with the settled answer. A new payment
 * object (another id, or a new answer such as a cancellation) starts following afresh; leaving
 * cancels the pending check and drops a reply still on its way.
 */
export function usePaymentPolling(payment: PaymentView, onSettled?: (p: PaymentView) => void): PaymentView {
  const [shown, setShown] = useState({ from: payment, value: payment });
  const settledRef = useRef(onSettled);
  settledRef.current = onSettled;

  useEffect(() => {
    setShown({ from: payment, value: payment });
    if (isSettled(payment.state)) return;
    let live = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const started = Date.now();
    let failures = 0;
    const check = () => {
      if (Date.now() - started > PAYMENT_POLL_LIMIT_MS) return;
      payApi.chargeStatus(payment.paymentId).then(
        (next) => {
          if (!live) return;
          failures = 0;
          setShown({ from: payment, value: next });
          if (isSettled(next.state)) {
            settledRef.current?.(next);
            return;
          }
          schedule();
        },
        () => {
          if (!live) return;
          failures += 1;
          schedule();
        },
      );
    };
    const schedule = () => {
      timer = setTimeout(check, paymentPollDelay(Date.now() - started, failures));
    };
    timer = setTimeout(check, paymentPollDelay(0, 0));
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [payment]);

  // The first render after a change already shows the new payment.
  return shown.from === payment ? shown.value : payment;
}
