import { useState } from 'react';
import { payApi } from '../../../shared/api';
import type { CallFailure } from '../../../shared/api/callFailure';
import type { PaymentView } from '../../../shared/api/payTypes';
import { useLiveRef } from '../../../shared/hooks/useLiveRef';
import { payFailure } from '../../../shared/api/callFailure';

/**
 * The cancel button of a followed charge: asks the service to cancel it, hands the answer on as
 * settled, and remembers that the player ended it. The service answers a cancelled charge as
 * "expired" (its closed list has no cancelled state), so the panels read it as cancelled
 * themselves rather than as a charge that ran out with its time still left.
 */
export function useChargeCancel(paymentId: string, onAnswer: (p: PaymentView) => void) {
  const live = useLiveRef();
  const [cancelling, setCancelling] = useState(false);
  const [cancelledId, setCancelledId] = useState<string | null>(null);
  const [failure, setFailure] = useState<CallFailure | null>(null);

  const cancel = () => {
    setCancelling(true);
    setFailure(null);
    payApi.cancelCharge(paymentId).then(
      (answer) => {
        if (!live.current) return;
        setCancelling(false);
        if (answer.state === 'expired') setCancelledId(answer.paymentId);
        onAnswer(answer);
      },
      (e) => {
        if (!live.current) return;
        setCancelling(false);
        setFailure(payFailure(e));
      },
    );
  };

  return { cancel, cancelling, failure, cancelled: cancelledId === paymentId };
}

/** The key of a followed payment's state, a charge the player cancelled reading as cancelled. */
export const chargeStateKey = (state: string, cancelled: boolean): string =>
  cancelled && state === 'expired' ? 'wallet.charge.cancelled' : `wallet.payment.state.${state}`;
