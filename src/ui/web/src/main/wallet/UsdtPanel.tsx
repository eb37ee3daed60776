import { useCallback, useEffect, useId, useState } from 'react';
import { payApi } from '../../shared/api';
import type { CallFailure } from '../../shared/api/callFailure';
import type { DepositIntent, LinkedWallet } from '../../shared/api/payTypes';
import { Banner, Button } from '../../shared/controls';
import { SupportLinks } from '../support/SupportLinks';
import { DATE_TIME, formatUsdt } from './pay/payFormat';
import { PixQr } from './pay/PixQr';
import { UsdtDepositsList } from './UsdtDepositsList';
import { failureOf, useCopy, useLiveRef, useWalletText, type Load } from './walletHooks';

const TRON_ADDRESS = /^T[1-9A-HJ-NP-Za-km-z]{33}$/;

function UsdtRegisterForm({ live, onLinked }: { live: boolean; onLinked: (w: LinkedWallet) => void }) {
  const { t, failureText } = useWalletText();
  const alive = useLiveRef();
  const id = useId();
  const [value, setValue] = useState('');
  const [touched, setTouched] = useState(false);
  const [sending, setSending] = useState(false);
  const [failure, setFailure] = useState<CallFailure | null>(null);
  const trimmed = value.trim();
  const valid = TRON_ADDRESS.test(trimmed);
  const submit = () => {
    setSending(true);
    setFailure(null);
    payApi.usdtLink(trimmed).then(
      (w) => alive.current && onLinked(w),
      (e) => {
        if (!alive.current) return;
        setSending(false);
        setFailure(failureOf(e));
      },
    );
  };
  return (
    <form
      className="wallet-usdt-register"
      onSubmit={(e) => {
        e.preventDefault();
        if (live && valid && !sending) submit();
      }}
    >
      <h3 className="wallet-subtitle">{t('wallet.usdt.register.title')}</h3>
      <p className="section-desc">{t('wallet.usdt.register.desc')}</p>
      <label className="field" htmlFor={id}>
        <span className="field-label">{t('wallet.usdt.register.label')}</span>
        <span className="field-control">
          <input
            id={id}
            className="input mono"
            value={value}
            maxLength={64}
            spellCheck={false}
            autoComplete="off"
            autoCapitalize="off"
            disabled={!live}
            placeholder={t('wallet.usdt.register.placeholder')}
            onChange={(e) => {
              setValue(e.target.value);
              setFailure(null);
            }}
            onBlur={() => setTouched(true)}
          />
        </span>
        {valid && <span className="field-hint ok">{t('wallet.usdt.register.valid')}</span>}
        {touched && trimmed !== '' && !valid && <span className="field-error">{t('wallet.usdt.register.invalid')}</span>}
      </label>
      <div className="wallet-actions">
        <Button type="submit" disabled={!live || !valid} loading={sending} loadingLabel={t('wallet.usdt.register.sending')}>
          {t('wallet.usdt.register.submit')}
        </Button>
      </div>
      {failure?.code === 'WALLET_IN_USE' ? (
        <>
          <Banner>{t('wallet.error.WALLET_IN_USE')}</Banner>
          <SupportLinks compact />
        </>
      ) : (
        failure && <Banner>{failureText(failure)}</Banner>
      )}
    </form>
  );
}

function UsdtLinkedWallet({ wallet, onUnlinked }: { wallet: LinkedWallet; onUnlinked: () => void }) {
  const { t, formatDate, failureText } = useWalletText();
  const alive = useLiveRef();
  const [asking, setAsking] = useState(false);
  const [working, setWorking] = useState(false);
  const [failure, setFailure] = useState<CallFailure | null>(null);
  const unlink = () => {
    setWorking(true);
    setFailure(null);
    payApi.usdtUnlink().then(
      () => alive.current && onUnlinked(),
      (e) => {
        if (!alive.current) return;
        setWorking(false);
        setFailure(failureOf(e));
      },
    );
  };
  return (
    <div className="wallet-usdt-linked">
      <h3 className="wallet-subtitle">{t('wallet.usdt.linked.title')}</h3>
      <p className="mono wallet-address" data-testid="usdt-linked-address">
        {wallet.address}
      </p>
      <p className="note">{t('wallet.usdt.linked.since', { date: formatDate(wallet.linkedAt, DATE_TIME) })}</p>
      {asking ? (
        <div className="wallet-confirm" role="group">
          <Banner tone="muted">{t('wallet.usdt.linked.unlinkWarning')}</Banner>
          <div className="wallet-actions">
            <Button variant="danger" size="sm" loading={working} onClick={unlink}>
              {t('wallet.usdt.linked.unlinkConfirm')}
            </Button>
            <Button variant="secondary" size="sm" disabled={working} onClick={() => setAsking(false)}>
              {t('wallet.usdt.linked.keep')}
            </Button>
          </div>
        </div>
      ) : (
        <div className="wallet-actions">
          <Button variant="secondary" size="sm" onClick={() => setAsking(true)}>
            {t('wallet.usdt.linked.unlink')}
          </Button>
        </div>
      )}
      {failure && <Banner>{failureText(failure)}</Banner>}
    </div>
  );
}

function UsdtDepositAddress({ linked, onWalletRequired }: { linked: string; onWalletRequired: () => void }) {
  const { t, whole, locale, failureText } = useWalletText();
  const [load, setLoad] = useState<Load<DepositIntent>>({ phase: 'loading' });
  const { state: copied, copy } = useCopy();
  useEffect(() => {
    let live = true;
    payApi.usdtIntent().then(
      (intent) => {
        if (!live) return;
        // Deposits count only from the registered wallet: an intent for any other is not shown.
        if (intent.fromAddress !== linked) setLoad({ phase: 'failed', failure: { code: 'PAY_BAD_RESPONSE', status: 0 } });
        else setLoad({ phase: 'ready', value: intent });
      },
      (e) => {
        if (!live) return;
        const failure = failureOf(e);
        if (failure.code === 'USDT_WALLET_REQUIRED') onWalletRequired();
        else setLoad({ phase: 'failed', failure });
      },
    );
    return () => {
      live = false;
    };
  }, [linked, onWalletRequired]);

  if (load.phase === 'loading') return <p className="muted">{t('wallet.loading')}</p>;
  if (load.phase === 'failed') return <Banner>{failureText(load.failure)}</Banner>;
  const intent = load.value;
  return (
    <div className="wallet-usdt-address">
      <div className="wallet-qr-box">
        <PixQr path={intent.qr.path} side={intent.qr.side} label={t('wallet.usdt.address.qrLabel')} />
      </div>
      <div className="wallet-usdt-address-facts">
        <h3 className="wallet-subtitle">{t('wallet.usdt.address.title')}</h3>
        <p className="mono wallet-address" data-testid="usdt-receive-address">
          {intent.receiveAddress}
        </p>
        <Banner tone="muted">{t('wallet.usdt.address.network')}</Banner>
        <Banner tone="muted">{t('wallet.usdt.address.poisoning')}</Banner>
        <p className="note">{t('wallet.usdt.address.from', { address: intent.fromAddress })}</p>
        <div className="wallet-actions">
          <Button onClick={() => void copy(intent.receiveAddress)}>
            {copied === 'copied' ? t('wallet.usdt.address.copied') : t('wallet.usdt.address.copy')}
          </Button>
        </div>
        {copied === 'failed' && <p className="feedback bad">{t('wallet.usdt.address.copyFailed')}</p>}
        <ul className="wallet-rules">
          <li>{t('wallet.usdt.limits.min', { min: formatUsdt(intent.minAmount, locale) })}</li>
          <li>
            {t('wallet.usdt.limits.month', { remaining: whole(intent.monthRemainingCredits), cap: whole(intent.monthlyCapCredits) })}
          </li>
        </ul>
      </div>
    </div>
  );
}

function UsdtLive({ onDepositPaid }: { onDepositPaid: () => void }) {
  const { t, failureText } = useWalletText();
  const [load, setLoad] = useState<Load<LinkedWallet | null>>({ phase: 'loading' });
  const [attempt, setAttempt] = useState(0);
  useEffect(() => {
    let live = true;
    setLoad({ phase: 'loading' });
    payApi.usdtWallet().then(
      (w) => live && setLoad({ phase: 'ready', value: w }),
      (e) => live && setLoad({ phase: 'failed', failure: failureOf(e) }),
    );
    return () => {
      live = false;
    };
  }, [attempt]);
  const reread = useCallback(() => setAttempt((a) => a + 1), []);

  return (
    <>
      {load.phase === 'loading' && <p className="muted">{t('wallet.loading')}</p>}
      {load.phase === 'failed' && (
        <div className="wallet-failure">
          <Banner>{failureText(load.failure)}</Banner>
          <Button variant="secondary" size="sm" onClick={reread}>
            {t('wallet.retry')}
          </Button>
        </div>
      )}
      {load.phase === 'ready' && load.value === null && (
        <>
          <UsdtRegisterForm live onLinked={(w) => setLoad({ phase: 'ready', value: w })} />
          <p className="note">{t('wallet.usdt.address.afterRegister')}</p>
        </>
      )}
      {load.phase === 'ready' && load.value !== null && (
        <>
          <UsdtLinkedWallet wallet={load.value} onUnlinked={() => setLoad({ phase: 'ready', value: null })} />
          <UsdtDepositAddress linked={load.value.address} onWalletRequired={reread} />
        </>
      )}
      <UsdtDepositsList onNewPaid={onDepositPaid} />
    </>
  );
}

/** Donating in USDT on TRON: the registered wallet, the deposit address and the deposits. */
export function UsdtPanel({ live, onDepositPaid }: { live: boolean; onDepositPaid: () => void }) {
  const { t } = useWalletText();
  return (
    <div className="wallet-usdt" data-live={live ? 'true' : 'false'}>
      <h3 className="wallet-subtitle">
        {t('wallet.usdt.title')}
        {!live && <span className="wallet-soon">{t('wallet.method.soon')}</span>}
      </h3>
      {!live && <p className="section-desc">{t('wallet.usdt.soon')}</p>}
      <ul className="wallet-rules">
        <li>{t('wallet.usdt.rounding')}</li>
        <li>{t('wallet.usdt.exchangeWarning')}</li>
        <li>{t('wallet.usdt.review')}</li>
      </ul>
      {live ? (
        <UsdtLive onDepositPaid={onDepositPaid} />
      ) : (
        <>
          <UsdtRegisterForm live={false} onLinked={() => undefined} />
          <p className="note">{t('wallet.usdt.address.hidden')}</p>
        </>
      )}
      <SupportLinks compact />
    </div>
  );
}
