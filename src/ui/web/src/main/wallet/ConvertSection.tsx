import { useCallback, useEffect, useRef, useState } from 'react';
import { payApi } from '../../shared/api';
import type { CallFailure } from '../../shared/api/callFailure';
import type { ConversionView, MembershipView, OffersView, TiersView, WalletView } from '../../shared/api/payTypes';
import { Banner, Button } from '../../shared/controls';
import { hasKey } from '../../shared/i18n/translate';
import { useWalletOpener } from '../shell/shellContext';
import { CONVERSION_CHECK_DELAYS_MS, currentMemberships, shownTerm, tierAction } from './founder';
import { notifyCreditsChanged } from './pay/creditsEvent';
import { LONG_DATE } from './pay/payFormat';
import { failureOf, useLiveRef, useWalletText, type Load } from './walletHooks';

/** The games whose page shows the convert and founder section. */
export const CONVERT_GAMES: readonly string[] = ['gravewind'];

interface Reads {
  wallet: WalletView;
  offers: OffersView;
  tiers: TiersView;
  memberships: MembershipView[];
}

const FOLLOWED: ReadonlySet<string> = new Set(['pending', 'processing']);
type Notice = { tone: 'success' | 'muted' | 'progress'; text: string } | { tone: 'danger'; failure: CallFailure };

/** A delivered conversion is a success, one still followed is under way, any other end is muted. */
const conversionTone = (state: string): 'success' | 'muted' | 'progress' =>
  state === 'delivered' ? 'success' : FOLLOWED.has(state) ? 'progress' : 'muted';

/** Converting credits into the game's currency, and the game's founder terms. */
export function ConvertSection({ gameId }: { gameId: string }) {
  const { t, tn, whole, credits, formatDate, failureText } = useWalletText();
  const openWallet = useWalletOpener();
  const live = useLiveRef();
  const [load, setLoad] = useState<Load<Reads>>({ phase: 'loading' });
  const [attempt, setAttempt] = useState(0);
  const [working, setWorking] = useState(false);
  const [notice, setNotice] = useState<Notice | null>(null);
  const followTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(followTimer.current), []);

  useEffect(() => {
    let alive = true;
    Promise.all([payApi.wallet(), payApi.offers(gameId), payApi.founderTiers(gameId), payApi.memberships()]).then(
      ([wallet, offers, tiers, memberships]) => alive && setLoad({ phase: 'ready', value: { wallet, offers, tiers, memberships } }),
      (e) => alive && setLoad({ phase: 'failed', failure: failureOf(e) }),
    );
    return () => {
      alive = false;
    };
  }, [gameId, attempt]);
  const reread = useCallback(() => setAttempt((a) => a + 1), []);

  const currencyName = (currency: string) => (hasKey(`wallet.currency.${currency}`) ? t(`wallet.currency.${currency}`) : currency);
  // An amount takes its noun's plural form in the language; an unknown currency keeps its code.
  const currencyAmount = (quantity: number, currency: string) =>
    hasKey(`wallet.currency.${currency}.count`) ? tn(`wallet.currency.${currency}.count`, quantity) : `${whole(quantity)} ${currencyName(currency)}`;
  const conversionText = (c: ConversionView) => {
    const key =
      c.state === 'delivered' ? 'wallet.convert.delivered' : c.state === 'cancelled' ? 'wallet.convert.cancelled' : `wallet.conversion.state.${c.state}`;
    return t(key, { quantity: whole(c.quantity), currency: currencyName(c.currency), credits: whole(c.credits) });
  };
  const tierName = (tierId: string) => t(`wallet.founder.tier.${tierId}`);
  const hasTierName = (tierId: string) => hasKey(`wallet.founder.tier.${tierId}`);
  const spendFailed = (e: unknown) => {
    const failure = failureOf(e);
    // A declined confirmation spent nothing and says nothing.
    setNotice(failure.code === 'PAY_NOT_CONFIRMED' ? null : { tone: 'danger', failure });
  };

  const follow = (c: ConversionView, check: number) => {
    if (!FOLLOWED.has(c.state) || check >= CONVERSION_CHECK_DELAYS_MS.length) return;
    followTimer.current = setTimeout(() => {
      payApi.conversion(c.conversionId).then(
        (next) => {
          if (!live.current) return;
          setNotice({ tone: conversionTone(next.state), text: conversionText(next) });
          follow(next, check + 1);
        },
        () => undefined,
      );
    }, CONVERSION_CHECK_DELAYS_MS[check]);
  };

  const convert = (offerId: string) => {
    clearTimeout(followTimer.current);
    setWorking(true);
    setNotice(null);
    payApi.convert(gameId, offerId).then(
      (c) => {
        if (!live.current) return;
        setWorking(false);
        setNotice({ tone: conversionTone(c.state), text: conversionText(c) });
        notifyCreditsChanged();
        reread();
        follow(c, 0);
      },
      (e) => {
        if (!live.current) return;
        setWorking(false);
        spendFailed(e);
      },
    );
  };

  const activate = (tierId: string) => {
    setWorking(true);
    setNotice(null);
    payApi.activateFounder(gameId, tierId).then(
      (m) => {
        if (!live.current) return;
        setWorking(false);
        const key =
          m.state === 'scheduled' ? 'wallet.founder.scheduled' : m.state === 'cancelled' ? 'wallet.founder.cancelled' : 'wallet.founder.activated';
        const text = t(key, { tier: tierName(m.tierId), start: formatDate(m.startsAt, LONG_DATE), end: formatDate(m.endsAt, LONG_DATE) });
        setNotice({ tone: m.state === 'cancelled' ? 'muted' : 'success', text });
        notifyCreditsChanged();
        reread();
      },
      (e) => {
        if (!live.current) return;
        setWorking(false);
        spendFailed(e);
      },
    );
  };

  const noticeView =
    notice &&
    (notice.tone === 'danger' ? <Banner>{failureText(notice.failure)}</Banner> : <Banner tone={notice.tone}>{notice.text}</Banner>);

  if (load.phase === 'loading') return <p className="muted">{t('wallet.loading')}</p>;
  if (load.phase === 'failed') {
    return (
      <div className="wallet-convert" data-testid="convert-section">
        {noticeView}
        <div className="wallet-failure">
          <Banner>{failureText(load.failure)}</Banner>
          <Button variant="secondary" size="sm" onClick={reread}>
            {t('wallet.retry')}
          </Button>
        </div>
      </div>
    );
  }
  const { wallet, offers, tiers, memberships } = load.value;
  const balance = wallet.balanceCredits;
  const hold = wallet.hold;
  const current = currentMemberships(memberships, gameId);
  const term = shownTerm(current);
  const currencyKnown = hasKey(`wallet.currency.${offers.currency}`);
  const namedTiers = tiers.tiers.filter((tier) => hasTierName(tier.tierId));

  return (
    <div className="wallet-convert" data-testid="convert-section">
      <h3 className="wallet-subtitle">{t('wallet.convert.title')}</h3>
      <p className="section-desc">{t('wallet.convert.desc')}</p>
      <p className="wallet-convert-balance">{t('wallet.convert.balance', { balance: credits(balance) })}</p>
      {hold && <Banner>{t('wallet.hold')}</Banner>}
      {noticeView}
      {currencyKnown && (
        <>
          <h4 className="wallet-minor">{t('wallet.convert.offers', { currency: currencyName(offers.currency) })}</h4>
          <ul className="wallet-offers">
            {offers.offers.map((o) => (
              <li key={o.offerId} className="wallet-offer" data-offer={o.offerId}>
                <span className="wallet-offer-quantity">
                  {currencyAmount(o.quantity, offers.currency)}
                </span>
                <span className="muted">{credits(o.credits)}</span>
                <Button size="sm" disabled={working || hold || balance < o.credits} onClick={() => convert(o.offerId)}>
                  {t('wallet.convert.button')}
                </Button>
              </li>
            ))}
          </ul>
          <p className="note">{t('wallet.convert.oneWay')}</p>
        </>
      )}

      <h3 className="wallet-subtitle">{t('wallet.founder.title')}</h3>
      {term && hasTierName(term.tierId) && (
        <p className="wallet-term" data-testid="founder-term">
          {t(term.state === 'scheduled' ? 'wallet.founder.termScheduled' : 'wallet.founder.termActive', {
            tier: tierName(term.tierId),
            end: formatDate(term.endsAt, LONG_DATE),
          })}
        </p>
      )}
      <ul className="wallet-tiers">
        {namedTiers.map((tier) => {
          const action = tierAction(current, tier.tierId);
          const benefitsKey = `wallet.founder.${gameId}.${tier.tierId}.benefits`;
          const benefits = hasKey(benefitsKey) ? t(benefitsKey).split('\n').filter((l) => l.trim() !== '') : [];
          return (
            <li key={tier.tierId} className="wallet-tier" data-tier={tier.tierId}>
              <span className="wallet-tier-name">{tierName(tier.tierId)}</span>
              <span className="muted">{t('wallet.founder.price', { credits: credits(tier.priceCredits), days: whole(tier.termDays) })}</span>
              {benefits.length > 0 && (
                <ul className="wallet-benefits">
                  {benefits.map((b) => (
                    <li key={b}>{b}</li>
                  ))}
                </ul>
              )}
              {tiers.activationOpen ? (
                <Button
                  size="sm"
                  variant={action === 'renew' ? 'secondary' : 'primary'}
                  disabled={working || hold || action === 'blocked' || balance < tier.priceCredits}
                  onClick={() => activate(tier.tierId)}
                >
                  {action === 'renew' ? t('wallet.founder.renew') : t('wallet.founder.buy')}
                </Button>
              ) : (
                <Button size="sm" variant="secondary" disabled data-testid="founder-soon">
                  {t('wallet.founder.soon')}
                </Button>
              )}
            </li>
          );
        })}
      </ul>
      <p className="note">{tiers.activationOpen ? t('wallet.founder.rules') : t('wallet.founder.closed')}</p>
      <button type="button" className="link-button" data-testid="open-wallet-link" onClick={openWallet}>
        {t('wallet.convert.getCredits')}
      </button>
    </div>
  );
}
