import { useEffect, useState, type ReactNode } from 'react';
import { payApi } from '../../shared/api';
import type { CardFunding, CardPackageView, PackagesView, PaymentView, PixChargeView } from '../../shared/api/payTypes';
import { Banner, Button } from '../../shared/controls';
import { featureOn } from '../shell/navigation';
import { netCents } from './pay/payFormat';
import { UsdtPanel } from './UsdtPanel';
import { failureOf, useLiveRef, useWalletText, type Load } from './walletHooks';
import type { CallFailure } from '../../shared/api/callFailure';

type Method = 'pix' | 'usdt' | 'card';
const FUNDINGS: readonly CardFunding[] = ['credit', 'debit'];

function Soon() {
  const { t } = useWalletText();
  return <span className="wallet-soon">{t('wallet.method.soon')}</span>;
}

function MethodButton(props: { value: Method; chosen: Method; disabled?: boolean; onChoose: (m: Method) => void; children: ReactNode }) {
  const { value, chosen, disabled, onChoose, children } = props;
  return (
    <button
      type="button"
      role="radio"
      className="wallet-method"
      aria-checked={value === chosen}
      disabled={disabled}
      data-method={value}
      onClick={() => onChoose(value)}
    >
      {children}
    </button>
  );
}

/** The chosen package's price, row by row. */
function Quote({ rows }: { rows: [string, string][] }) {
  return (
    <dl className="wallet-quote" data-testid="wallet-quote">
      {rows.map(([label, value]) => (
        <div key={label} className="wallet-quote-row">
          <dt>{label}</dt>
          <dd>{value}</dd>
        </div>
      ))}
    </dl>
  );
}

function PixPackages({ packages, hold, onCharge }: { packages: PackagesView; hold: boolean; onCharge: (c: PixChargeView) => void }) {
  const { t, money, credits, failureText } = useWalletText();
  const live = useLiveRef();
  const [chosen, setChosen] = useState<string | null>(null);
  const [working, setWorking] = useState(false);
  const [failure, setFailure] = useState<CallFailure | null>(null);
  const pkg = packages.items.find((p) => p.packageId === chosen) ?? null;
  const create = () => {
    if (!pkg) return;
    setWorking(true);
    setFailure(null);
    payApi.createCharge(pkg.packageId).then(
      (charge) => live.current && onCharge(charge),
      (e) => {
        if (!live.current) return;
        setWorking(false);
        setFailure(failureOf(e));
      },
    );
  };
  return (
    <>
      <h3 className="wallet-subtitle">{t('wallet.donate.packages')}</h3>
      <div className="wallet-packages">
        {packages.items.map((p) => (
          <button
            key={p.packageId}
            type="button"
            className="wallet-package"
            aria-pressed={p.packageId === chosen}
            data-package={p.packageId}
            onClick={() => setChosen(p.packageId)}
          >
            <span className="wallet-package-credits">{credits(p.credits)}</span>
            <span className="wallet-package-price">{money(p.amountCents)}</span>
            {/* A package without a fee says nothing of one. */}
            {p.feeCents > 0 && <span className="note">{t('wallet.pix.cardFee', { fee: money(p.feeCents) })}</span>}
          </button>
        ))}
      </div>
      {pkg && (
        <div className="wallet-checkout">
          <Quote
            rows={[
              [t('wallet.quote.credits'), credits(pkg.credits)],
              [t('wallet.quote.fee'), money(pkg.feeCents)],
              [t('wallet.quote.total'), money(pkg.amountCents)],
            ]}
          />
          <Button onClick={create} disabled={hold} loading={working} loadingLabel={t('wallet.donate.creating')}>
            {t('wallet.donate.pix')}
          </Button>
        </div>
      )}
      {failure && <Banner>{failureText(failure)}</Banner>}
    </>
  );
}

function installmentText(t: (k: string, p?: Record<string, string | number>) => string, p: CardPackageView): string {
  return p.funding === 'credit' && p.maxInstallments > 1 ? t('wallet.card.upTo', { count: p.maxInstallments }) : t('wallet.card.single');
}

function CardPackages({ items, hold, onCard }: { items: CardPackageView[]; hold: boolean; onCard: (p: PaymentView) => void }) {
  const { t, money, credits, failureText } = useWalletText();
  const live = useLiveRef();
  const offered = FUNDINGS.filter((f) => items.some((p) => p.funding === f));
  const [funding, setFunding] = useState<CardFunding>(offered[0] ?? 'credit');
  const [chosen, setChosen] = useState<string | null>(null);
  const [working, setWorking] = useState(false);
  const [failure, setFailure] = useState<CallFailure | null>(null);
  const shown = items.filter((p) => p.funding === funding);
  const pkg = shown.find((p) => p.packageId === chosen) ?? null;
  const start = () => {
    if (!pkg) return;
    setWorking(true);
    setFailure(null);
    payApi.cardStart(pkg.packageId, pkg.funding).then(
      (payment) => live.current && onCard(payment),
      (e) => {
        if (!live.current) return;
        setWorking(false);
        setFailure(failureOf(e));
      },
    );
  };
  return (
    <>
      <h3 className="wallet-subtitle" id="wallet-card-funding">
        {t('wallet.card.funding')}
      </h3>
      <div className="wallet-fundings" role="radiogroup" aria-labelledby="wallet-card-funding">
        {offered.map((f) => (
          <button
            key={f}
            type="button"
            role="radio"
            className="wallet-funding"
            aria-checked={f === funding}
            onClick={() => {
              setFunding(f);
              setChosen(null);
              setFailure(null);
            }}
          >
            <span className="wallet-funding-name">{t(`wallet.card.funding.${f}`)}</span>
            <span className="note">{t(`wallet.card.fundingNote.${f}`)}</span>
          </button>
        ))}
      </div>
      <h3 className="wallet-subtitle">{t('wallet.donate.packages')}</h3>
      <div className="wallet-packages">
        {shown.map((p) => (
          <button
            key={`${p.funding}-${p.packageId}`}
            type="button"
            className="wallet-package"
            aria-pressed={p.packageId === chosen}
            data-package={p.packageId}
            onClick={() => setChosen(p.packageId)}
          >
            <span className="wallet-package-credits">{credits(p.credits)}</span>
            <span className="wallet-package-price">{t('wallet.card.amount', { amount: money(netCents(p)), fee: money(p.feeCents) })}</span>
            <span className="note">{installmentText(t, p)}</span>
          </button>
        ))}
      </div>
      {pkg && (
        <div className="wallet-checkout">
          <Quote
            rows={[
              [t('wallet.quote.credits'), credits(pkg.credits)],
              [t('wallet.card.funding'), t(`wallet.card.funding.${pkg.funding}`)],
              [t('wallet.quote.cardFee'), money(pkg.feeCents)],
              [t('wallet.quote.total'), money(pkg.amountCents)],
              [t('wallet.quote.installments'), installmentText(t, pkg)],
            ]}
          />
          <Button onClick={start} disabled={hold} loading={working} loadingLabel={t('wallet.donate.creatingCard')}>
            {t('wallet.donate.card')}
          </Button>
        </div>
      )}
      {failure && <Banner>{failureText(failure)}</Banner>}
    </>
  );
}

export interface DonateProps {
  hold: boolean;
  onCharge: (charge: PixChargeView) => void;
  onCard: (payment: PaymentView) => void;
  onDepositPaid: () => void;
}

/** Buying credits: the method, the rules, and the packages of the chosen method. */
export function DonateSection({ hold, onCharge, onCard, onDepositPaid }: DonateProps) {
  const { t, whole, failureText } = useWalletText();
  const [load, setLoad] = useState<Load<PackagesView>>({ phase: 'loading' });
  const [attempt, setAttempt] = useState(0);
  const [method, setMethod] = useState<Method>('pix');
  const usdtOn = featureOn('usdt');
  useEffect(() => {
    let live = true;
    setLoad({ phase: 'loading' });
    payApi.packages().then(
      (p) => live && setLoad({ phase: 'ready', value: p }),
      (e) => live && setLoad({ phase: 'failed', failure: failureOf(e) }),
    );
    return () => {
      live = false;
    };
  }, [attempt]);
  const packages = load.phase === 'ready' ? load.value : null;
  const card = packages?.card;

  return (
    <section className="kframe wallet-section wallet-donate" aria-labelledby="wallet-donate-title">
      <h2 id="wallet-donate-title" className="section-title">
        {t('wallet.donate.title')}
      </h2>
      <p className="section-desc">{t('wallet.donate.descMethod')}</p>
      <div className="wallet-methods" role="radiogroup" aria-label={t('wallet.method.group')}>
        <MethodButton value="pix" chosen={method} onChoose={setMethod}>
          {t('wallet.method.pix')}
        </MethodButton>
        <MethodButton value="usdt" chosen={method} onChoose={setMethod}>
          {t('wallet.method.usdt')}
          {!usdtOn && <Soon />}
        </MethodButton>
        <MethodButton value="card" chosen={method} disabled={!card} onChoose={setMethod}>
          {t('wallet.method.card')}
          {card ? <span className="note">{t('wallet.method.cardNote')}</span> : <Soon />}
        </MethodButton>
      </div>
      <ul className="wallet-rules">
        <li>{t('wallet.donate.noRefund')}</li>
        {method === 'pix' && <li>{t('wallet.donate.fees')}</li>}
        {method === 'card' && <li>{t('wallet.donate.feesCard')}</li>}
        {packages && <li>{t('wallet.donate.cap', { cap: whole(packages.monthlyCapCredits) })}</li>}
      </ul>
      {hold && <Banner>{t('wallet.hold')}</Banner>}
      {load.phase === 'loading' && method !== 'usdt' && <p className="muted">{t('wallet.loading')}</p>}
      {load.phase === 'failed' && method !== 'usdt' && (
        <div className="wallet-failure">
          <Banner>{failureText(load.failure)}</Banner>
          <Button variant="secondary" size="sm" onClick={() => setAttempt((a) => a + 1)}>
            {t('wallet.retry')}
          </Button>
        </div>
      )}
      {/* Keyed by method: a change of method clears the chosen package and the error. */}
      {packages && method === 'pix' && <PixPackages key="pix" packages={packages} hold={hold} onCharge={onCharge} />}
      {card && method === 'card' && <CardPackages key="card" items={card.items} hold={hold} onCard={onCard} />}
      {method === 'usdt' && <UsdtPanel live={usdtOn} onDepositPaid={onDepositPaid} />}
    </section>
  );
}
