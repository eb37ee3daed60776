import { useState } from 'react';
import type { PaymentView } from '../../shared/api/payTypes';
import { getHost } from '../../shared/bridge/host';
import { HostWindows } from '../host/HostWindows';
import { usePlacedWindow } from '../host/placedWindows';
import { useHostSignals } from '../host/useHostSignals';
import { Banner, Button } from '../../shared/controls';
import { netCents } from './pay/payFormat';
import { isSettled } from './pay/polling';
import { chargeStateKey, useChargeCancel } from './pay/useChargeCancel';
import { usePaymentPolling } from './pay/usePaymentPolling';
import { useWalletText } from './walletHooks';

/** A card payment made in the card window, followed here until it settles. */
export function CardPaymentPanel({
  payment: started,
  onSettled,
  onClose,
}: {
  payment: PaymentView;
  onSettled: (p: PaymentView) => void;
  onClose: () => void;
}) {
  const { t, money, credits, failureText } = useWalletText();
  const [followed, setFollowed] = useState(started);
  const payment = usePaymentPolling(followed, onSettled);
  // A created payment with an instalment count was sent from the card window: it is being processed.
  const sent = payment.state === 'created' && payment.installments !== undefined;
  const state = sent ? 'processing' : payment.state;
  const waiting = !isSettled(payment.state) && !sent;
  const { cancel, cancelling, failure, cancelled } = useChargeCancel(payment.paymentId, (answer) => {
    setFollowed(answer);
    onSettled(answer);
  });
  // Without a window of the application the host opens the card window in the browser: while the
  // payment waits, the host's card for it stands here, so a closed tab can be opened again.
  const host = getHost();
  const cardWindow = useHostSignals(host).windows.find((w) => w.label === 'card');
  const windowCard = waiting && !cancelled && host && cardWindow ? { host, cardWindow } : null;
  usePlacedWindow('card', windowCard !== null);

  return (
    <section className="kframe wallet-section wallet-card" aria-labelledby="wallet-card-title" data-state={cancelled ? 'cancelled' : state}>
      <h2 id="wallet-card-title" className="section-title">
        {t('wallet.card.title')}
      </h2>
      <dl className="wallet-quote">
        <div className="wallet-quote-row">
          <dt>{t('wallet.charge.credits')}</dt>
          <dd>{credits(payment.credits)}</dd>
        </div>
        <div className="wallet-quote-row">
          <dt>{t('wallet.charge.amount')}</dt>
          <dd>{t('wallet.card.amount', { amount: money(netCents(payment)), fee: money(payment.feeCents) })}</dd>
        </div>
        {payment.cardFunding && (
          <div className="wallet-quote-row">
            <dt>{t('wallet.card.funding')}</dt>
            <dd>{t(`wallet.card.funding.${payment.cardFunding}`)}</dd>
          </div>
        )}
        {payment.installments !== undefined && (
          <div className="wallet-quote-row">
            <dt>{t('wallet.quote.installments')}</dt>
            <dd>{t('wallet.card.count', { count: payment.installments })}</dd>
          </div>
        )}
        <div className="wallet-quote-row">
          <dt>{t('wallet.charge.status')}</dt>
          <dd className="wallet-state" data-testid="card-state">
            {t(chargeStateKey(state, cancelled))}
          </dd>
        </div>
      </dl>
      {payment.state === 'paid' && <Banner tone="success">{t('wallet.charge.paid')}</Banner>}
      {waiting ? (
        <>
          <p className="section-desc">{t('wallet.card.inWindow')}</p>
          {windowCard && <HostWindows host={windowCard.host} windows={[windowCard.cardWindow]} inline />}
          <div className="wallet-actions">
            <Button variant="secondary" loading={cancelling} onClick={cancel}>
              {t('wallet.charge.cancel')}
            </Button>
          </div>
        </>
      ) : (
        <div className="wallet-actions">
          <Button onClick={onClose}>{t('wallet.charge.close')}</Button>
        </div>
      )}
      {failure && <Banner>{failureText(failure)}</Banner>}
    </section>
  );
}
