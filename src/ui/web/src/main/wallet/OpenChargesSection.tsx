import { useEffect, useState } from 'react';
import { payApi } from '../../shared/api';
import type { CallFailure } from '../../shared/api/callFailure';
import type { PaymentView, PixChargeView } from '../../shared/api/payTypes';
import { Banner, Button } from '../../shared/controls';
import { failureOf, useLiveRef, useWalletText } from './walletHooks';

/** Open PIX charges, and card payments already sent from the card window (they carry an instalment count). */
export const isOpenCharge = (p: PaymentView): boolean =>
  p.state === 'created' && (p.method === 'pix' || (p.method === 'card' && p.installments !== undefined));

/** The open charges of the first payments page; nothing at all while there are none. */
export function OpenChargesSection({ refresh, onShow }: { refresh: number; onShow: (charge: PixChargeView) => void }) {
  const { t, money, credits, failureText } = useWalletText();
  const live = useLiveRef();
  const [open, setOpen] = useState<PaymentView[] | null>(null);
  const [readFailed, setReadFailed] = useState(false);
  const [reading, setReading] = useState(true);
  const [attempt, setAttempt] = useState(0);
  const [showing, setShowing] = useState<string | null>(null);
  const [failure, setFailure] = useState<CallFailure | null>(null);

  useEffect(() => {
    let alive = true;
    setReading(true);
    payApi.payments(null).then(
      (page) => {
        if (!alive) return;
        setOpen(page.items.filter(isOpenCharge));
        setReadFailed(false);
        setReading(false);
      },
      () => {
        if (!alive) return;
        setReadFailed(true);
        setReading(false);
      },
    );
    return () => {
      alive = false;
    };
  }, [refresh, attempt]);

  const show = (p: PaymentView) => {
    setShowing(p.paymentId);
    setFailure(null);
    payApi.chargeQr(p.paymentId).then(
      (charge) => live.current && onShow(charge),
      (e) => {
        if (!live.current) return;
        setShowing(null);
        setFailure(failureOf(e));
      },
    );
  };

  if (!readFailed && (open === null || open.length === 0)) return null;
  return (
    <section className="kframe wallet-section wallet-open" aria-labelledby="wallet-open-title">
      <h2 id="wallet-open-title" className="section-title">
        {t('wallet.open.title')}
      </h2>
      {readFailed ? (
        <div className="wallet-failure">
          <Banner>{t('wallet.open.loadError')}</Banner>
          <Button variant="secondary" size="sm" disabled={reading} onClick={() => setAttempt((a) => a + 1)}>
            {t('wallet.retry')}
          </Button>
        </div>
      ) : (
        <ul className="wallet-rows">
          {(open ?? []).map((p) => (
            <li key={p.paymentId} className="wallet-row" data-payment={p.paymentId}>
              <span className="wallet-row-main">{money(p.amountCents)}</span>
              <span className="muted">{credits(p.credits)}</span>
              {p.method === 'pix' ? (
                <Button size="sm" variant="secondary" loading={showing === p.paymentId} disabled={showing !== null} onClick={() => show(p)}>
                  {t('wallet.open.show')}
                </Button>
              ) : (
                <span className="wallet-state">{t('wallet.payment.state.processing')}</span>
              )}
            </li>
          ))}
        </ul>
      )}
      {failure && <Banner>{failureText(failure)}</Banner>}
    </section>
  );
}
