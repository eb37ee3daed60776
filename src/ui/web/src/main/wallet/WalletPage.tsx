import { useCallback, useState } from 'react';
import type { PaymentView, PixChargeView, WalletView } from '../../shared/api/payTypes';
import { BalanceSection } from './BalanceSection';
import { CardPaymentPanel } from './CardPaymentPanel';
import { DonateSection } from './DonateSection';
import { HistorySection } from './HistorySection';
import { OpenChargesSection } from './OpenChargesSection';
import { PixChargePanel } from './PixChargePanel';

type Panel = { kind: 'pix'; charge: PixChargeView } | { kind: 'card'; payment: PaymentView } | null;

/** Settled states after which the balance, the open charges and the history are read again. */
const RELOADING_STATES: ReadonlySet<string> = new Set(['paid', 'held', 'expired', 'failed']);

/** The wallet page: the balance, buying credits or the payment being followed, and the history. */
export function WalletPage() {
  const [refresh, setRefresh] = useState(0);
  const [hold, setHold] = useState(false);
  const [panel, setPanel] = useState<Panel>(null);
  const bump = useCallback(() => setRefresh((r) => r + 1), []);
  const onWallet = useCallback((w: WalletView) => setHold(w.hold), []);
  const onSettled = useCallback((p: PaymentView) => {
    if (RELOADING_STATES.has(p.state)) setRefresh((r) => r + 1);
  }, []);
  const close = useCallback(() => {
    setPanel(null);
    setRefresh((r) => r + 1);
  }, []);

  return (
    <div className="subpage wallet-page" data-page="wallet">
      <div className="subpage-inner">
        <BalanceSection refresh={refresh} onWallet={onWallet} />
        {panel?.kind === 'card' ? (
          <CardPaymentPanel key={panel.payment.paymentId} payment={panel.payment} onSettled={onSettled} onClose={close} />
        ) : panel?.kind === 'pix' ? (
          <PixChargePanel key={panel.charge.payment.paymentId} charge={panel.charge} onSettled={onSettled} onClose={close} />
        ) : (
          <>
            <DonateSection
              hold={hold}
              onCharge={(charge) => setPanel({ kind: 'pix', charge })}
              onCard={(payment) => setPanel({ kind: 'card', payment })}
              onDepositPaid={bump}
            />
            <OpenChargesSection refresh={refresh} onShow={(charge) => setPanel({ kind: 'pix', charge })} />
          </>
        )}
        <HistorySection refresh={refresh} />
      </div>
    </div>
  );
}
