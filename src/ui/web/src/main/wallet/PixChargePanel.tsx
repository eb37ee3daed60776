import { useEffect, useState } from 'react';
import type { PaymentView, PixChargeView } from '../../shared/api/payTypes';
import { Banner, Button } from '../../shared/controls';
import { formatCountdown } from './pay/payFormat';
import { isSettled } from './pay/polling';
import { PixQr } from './pay/PixQr';
import { chargeStateKey, useChargeCancel } from './pay/useChargeCancel';
import { usePaymentPolling } from './pay/usePaymentPolling';
import { useCopy, useWalletText } from './walletHooks';

/** Seconds until a time, redrawn every second; null without a time. */
function useSecondsLeft(until: string | undefined, running: boolean): number | null {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!until || !running) return;
    const id = setInterval(() => setNow(Date.now()), 1_000);
    return () => clearInterval(id);
  }, [until, running]);
  if (!until) return null;
  const end = Date.parse(until);
  return Number.isNaN(end) ? null : Math.max(0, Math.ceil((end - now) / 1_000));
}

/** A PIX charge followed to its end: the QR code and copy code while open, the outcome once settled. */
export function PixChargePanel({
  charge,
  onSettled,
  onClose,
}: {
  charge: PixChargeView;
  onSettled: (p: PaymentView) => void;
  onClose: () => void;
}) {
  const { t, money, credits, failureText } = useWalletText();
  const [followed, setFollowed] = useState(charge.payment);
  const payment = usePaymentPolling(followed, onSettled);
  const open = !isSettled(payment.state);
  const left = useSecondsLeft(payment.expiresAt, open);
  const { state: copied, copy } = useCopy();
  const { cancel, cancelling, failure, cancelled } = useChargeCancel(payment.paymentId, (answer) => {
    setFollowed(answer);
    onSettled(answer);
  });
  const receiver = { name: charge.receiverName, cnpj: charge.receiverCnpj };

  return (
    <section className="kframe wallet-section wallet-charge" aria-labelledby="wallet-charge-title" data-state={cancelled ? 'cancelled' : payment.state}>
      <h2 id="wallet-charge-title" className="section-title">
        {t('wallet.charge.title')}
      </h2>
      <div className="wallet-charge-body">
        {open && (
          <div className="wallet-qr-box">
            <PixQr path={charge.qr.path} side={charge.qr.side} label={t('wallet.charge.qrLabel')} />
            {left !== null && (
              <p className="wallet-countdown" data-testid="charge-countdown">
                {left > 0 ? t('wallet.charge.expiresIn', { time: formatCountdown(left) }) : t('wallet.charge.expiring')}
              </p>
            )}
          </div>
        )}
        <div className="wallet-charge-facts">
          <dl className="wallet-quote">
            <div className="wallet-quote-row">
              <dt>{t('wallet.charge.receiver')}</dt>
              <dd>{t('wallet.charge.receiverValue', receiver)}</dd>
            </div>
            <div className="wallet-quote-row">
              <dt>{t('wallet.charge.amount')}</dt>
              <dd>{money(payment.amountCents)}</dd>
            </div>
            <div className="wallet-quote-row">
              <dt>{t('wallet.charge.credits')}</dt>
              <dd>{credits(payment.credits)}</dd>
            </div>
            <div className="wallet-quote-row">
              <dt>{t('wallet.charge.status')}</dt>
              <dd className="wallet-state" data-testid="charge-state">
                {t(chargeStateKey(payment.state, cancelled))}
              </dd>
            </div>
          </dl>
          {open ? (
            <>
              <p className="section-desc">{t('wallet.charge.howTo')}</p>
              <Banner tone="muted">{t('wallet.charge.checkReceiver', receiver)}</Banner>
              <div className="wallet-actions">
                <Button onClick={() => void copy(charge.pixCode)}>
                  {copied === 'copied' ? t('wallet.charge.copied') : t('wallet.charge.copy')}
                </Button>
                <Button variant="secondary" loading={cancelling} onClick={cancel}>
                  {t('wallet.charge.cancel')}
                </Button>
              </div>
              {copied === 'failed' && <p className="feedback bad">{t('wallet.charge.copyFailed')}</p>}
            </>
          ) : (
            <>
              {payment.state === 'paid' && <Banner tone="success">{t('wallet.charge.paid')}</Banner>}
              <div className="wallet-actions">
                <Button onClick={onClose}>{t('wallet.charge.close')}</Button>
              </div>
            </>
          )}
          {failure && <Banner>{failureText(failure)}</Banner>}
        </div>
      </div>
    </section>
  );
}
