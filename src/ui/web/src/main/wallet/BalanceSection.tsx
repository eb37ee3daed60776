import { useEffect, useState } from 'react';
import { payApi } from '../../shared/api';
import type { WalletView } from '../../shared/api/payTypes';
import { Banner, Button } from '../../shared/controls';
import { SupportLinks } from '../support/SupportLinks';
import { notifyCreditsChanged } from './pay/creditsEvent';
import { failureOf, useWalletText, type Load } from './walletHooks';
import { CreditsIcon } from './WalletPill';

/** The hold warning with the way to support. */
export function HoldNotice() {
  const { t } = useWalletText();
  return (
    <div className="wallet-hold">
      <Banner tone="danger">{t('wallet.hold')}</Banner>
      <SupportLinks compact />
    </div>
  );
}

/**
 * The balance, read on entry and whenever the page's refresh counter grows. Every successful read
 * raises the credits-changed event, so the pill follows.
 */
export function BalanceSection({ refresh, onWallet }: { refresh: number; onWallet: (w: WalletView) => void }) {
  const { t, tn, failureText } = useWalletText();
  const [load, setLoad] = useState<Load<WalletView>>({ phase: 'loading' });
  const [attempt, setAttempt] = useState(0);
  useEffect(() => {
    let live = true;
    setLoad((l) => (l.phase === 'ready' ? l : { phase: 'loading' }));
    payApi.wallet().then(
      (w) => {
        if (!live) return;
        setLoad({ phase: 'ready', value: w });
        onWallet(w);
        notifyCreditsChanged();
      },
      (e) => live && setLoad({ phase: 'failed', failure: failureOf(e) }),
    );
    return () => {
      live = false;
    };
  }, [refresh, attempt, onWallet]);

  return (
    <section className="kframe wallet-section wallet-balance" aria-labelledby="wallet-balance-title">
      <h2 id="wallet-balance-title" className="section-title">
        {t('wallet.balance.title')}
      </h2>
      {load.phase === 'loading' && <p className="muted">{t('wallet.loading')}</p>}
      {load.phase === 'failed' && (
        <div className="wallet-failure">
          <Banner>{failureText(load.failure)}</Banner>
          <Button variant="secondary" size="sm" onClick={() => setAttempt((a) => a + 1)}>
            {t('wallet.retry')}
          </Button>
        </div>
      )}
      {load.phase === 'ready' && (
        <>
          <p className="wallet-balance-value" data-testid="wallet-balance">
            <CreditsIcon />
            {tn('wallet.credits', load.value.balanceCredits)}
          </p>
          <p className="section-desc">{t('wallet.balance.desc')}</p>
          {load.value.hold && <HoldNotice />}
        </>
      )}
    </section>
  );
}
