import { useEffect, useState } from 'react';
import { payApi } from '../../shared/api';
import type { CallFailure } from '../../shared/api/callFailure';
import type { LedgerEntry } from '../../shared/api/payTypes';
import { Banner, Button } from '../../shared/controls';
import { GRAVEWIND } from '../../shared/catalog';
import { DATE_TIME } from './pay/payFormat';
import { failureOf, useLiveRef, useWalletText } from './walletHooks';

const kindKey = (e: LedgerEntry) =>
  e.kind === 'other' ? (e.deltaCredits > 0 ? 'wallet.ledger.kind.otherIn' : 'wallet.ledger.kind.otherOut') : `wallet.ledger.kind.${e.kind}`;

/** The wallet's ledger, newest first, a page at a time. */
export function HistorySection({ refresh }: { refresh: number }) {
  const { t, tn, whole, formatDate, failureText } = useWalletText();
  const live = useLiveRef();
  const [items, setItems] = useState<LedgerEntry[] | null>(null);
  const [cursor, setCursor] = useState<string | undefined>(undefined);
  const [more, setMore] = useState(false);
  const [failure, setFailure] = useState<CallFailure | null>(null);

  useEffect(() => {
    let alive = true;
    payApi.ledger(null).then(
      (page) => {
        if (!alive) return;
        setItems(page.items);
        setCursor(page.nextCursor);
        setFailure(null);
      },
      (e) => alive && setFailure(failureOf(e)),
    );
    return () => {
      alive = false;
    };
  }, [refresh]);

  const next = () => {
    if (!cursor) return;
    setMore(true);
    payApi.ledger(cursor).then(
      (page) => {
        if (!live.current) return;
        setMore(false);
        setItems((list) => [...(list ?? []), ...page.items]);
        setCursor(page.nextCursor);
        setFailure(null);
      },
      (e) => {
        if (!live.current) return;
        setMore(false);
        setFailure(failureOf(e));
      },
    );
  };

  return (
    <section className="kframe wallet-section wallet-history" aria-labelledby="wallet-history-title">
      <h2 id="wallet-history-title" className="section-title">
        {t('wallet.history.title')}
      </h2>
      {items === null && !failure && <p className="muted">{t('wallet.loading')}</p>}
      {items !== null && items.length === 0 && <p className="muted">{t('wallet.history.empty')}</p>}
      {items !== null && items.length > 0 && (
        <ul className="wallet-rows wallet-ledger">
          {items.map((e) => (
            <li key={`${e.entryId}-${e.seq}`} className="wallet-row" data-kind={e.kind}>
              <span className="muted wallet-row-date">{formatDate(e.createdAt, DATE_TIME)}</span>
              <span className="wallet-row-main">
                {t(kindKey(e))}
                {e.gameId === GRAVEWIND && ` · ${t('wallet.game.gravewind')}`}
              </span>
              <span className={e.deltaCredits > 0 ? 'wallet-delta up' : 'wallet-delta down'}>
                {(e.deltaCredits > 0 ? '+' : '\u2212') + whole(Math.abs(e.deltaCredits))}
              </span>
              <span className="muted">{tn('wallet.history.balanceAfter', e.balanceAfterCredits)}</span>
            </li>
          ))}
        </ul>
      )}
      {cursor && items !== null && (
        <div className="wallet-actions">
          <Button variant="secondary" size="sm" loading={more} onClick={next}>
            {t('wallet.history.more')}
          </Button>
        </div>
      )}
      {failure && <Banner>{failureText(failure)}</Banner>}
    </section>
  );
}
