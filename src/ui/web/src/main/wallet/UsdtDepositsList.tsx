import { useEffect, useRef, useState } from 'react';
import { payApi } from '../../shared/api';
import type { CallFailure } from '../../shared/api/callFailure';
import type { Deposit } from '../../shared/api/payTypes';
import { Banner } from '../../shared/controls';
import { DATE_TIME, formatUsdt } from './pay/payFormat';
import { depositPollDelay } from './pay/polling';
import { failureOf, useWalletText } from './walletHooks';

const shortHash = (h: string) => `${h.slice(0, 8)}…${h.slice(-8)}`;

/**
 * The USDT deposits, read at once and then on the schedule of `depositPollDelay` for as long as
 * the list is shown. A deposit found paid that was not paid in the read before grows the page's
 * refresh counter (never on the first read).
 */
export function UsdtDepositsList({ onNewPaid }: { onNewPaid: () => void }) {
  const { t, tn, locale, formatDate, failureText } = useWalletText();
  const [list, setList] = useState<Deposit[] | null>(null);
  const [failure, setFailure] = useState<CallFailure | null>(null);
  const paidRef = useRef<Set<string> | null>(null);
  const newPaid = useRef(onNewPaid);
  newPaid.current = onNewPaid;

  useEffect(() => {
    let live = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    let failures = 0;
    const read = () => {
      payApi.usdtDeposits().then(
        (deposits) => {
          if (!live) return;
          failures = 0;
          setFailure(null);
          setList(deposits);
          const paid = new Set(deposits.filter((d) => d.state === 'paid').map((d) => d.paymentId));
          const before = paidRef.current;
          paidRef.current = paid;
          if (before && [...paid].some((id) => !before.has(id))) newPaid.current();
          timer = setTimeout(read, depositPollDelay(0));
        },
        (e) => {
          if (!live) return;
          failures += 1;
          setFailure(failureOf(e));
          timer = setTimeout(read, depositPollDelay(failures));
        },
      );
    };
    read();
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, []);

  const stateText = (d: Deposit) =>
    d.state === 'paid'
      ? tn('wallet.usdt.deposits.credited', d.credits)
      : d.state === 'created' || d.state === 'processing'
        ? t('wallet.usdt.deposits.pending')
        : t('wallet.usdt.deposits.review');

  return (
    <div className="wallet-usdt-deposits">
      <h3 className="wallet-subtitle">{t('wallet.usdt.deposits.title')}</h3>
      <p className="note">{t('wallet.usdt.deposits.desc')}</p>
      {list !== null && list.length === 0 && <p className="muted">{t('wallet.usdt.deposits.empty')}</p>}
      {list !== null && list.length > 0 && (
        <ul className="wallet-rows">
          {list.map((d) => (
            <li key={d.paymentId} className="wallet-row" data-state={d.state}>
              <span className="muted">{formatDate(d.createdAt, DATE_TIME)}</span>
              {d.amount !== undefined && (
                <span className="wallet-row-main">{t('wallet.usdt.deposits.amount', { amount: formatUsdt(d.amount, locale) })}</span>
              )}
              <span className={d.state === 'paid' ? 'wallet-state good' : 'wallet-state'}>{stateText(d)}</span>
              {d.txHash !== undefined && (
                <span className="mono note" title={d.txHash}>
                  {t('wallet.usdt.deposits.tx', { tx: shortHash(d.txHash) })}
                </span>
              )}
            </li>
          ))}
        </ul>
      )}
      {failure && <Banner>{failureText(failure)}</Banner>}
    </div>
  );
}
