import { useI18n } from '../../shared/i18n/useI18n';
import { pillCount } from './pay/payFormat';
import { useWalletBalance } from './pay/useWalletBalance';

export function CreditsIcon() {
  return (
    <svg viewBox="0 0 24 24" width={16} height={16} fill="none" stroke="currentColor" strokeWidth={1.7} aria-hidden="true">
      <ellipse cx="12" cy="7" rx="7" ry="3" />
      <path d="M5 7v5c0 1.7 3.1 3 7 3s7-1.3 7-3V7" />
      <path d="M5 12v5c0 1.7 3.1 3 7 3s7-1.3 7-3v-5" />
    </svg>
  );
}

/** The top bar's balance; it reads the balance again on every page change (`refreshKey`). */
export function WalletPill({ onOpen, refreshKey }: { onOpen: () => void; refreshKey: unknown }) {
  const { t, locale } = useI18n();
  const balance = useWalletBalance(true, refreshKey);
  const count = pillCount(balance, locale);
  const known = count !== '—';
  return (
    <button
      type="button"
      className="wallet-pill"
      data-testid="wallet-pill"
      data-state={known ? 'ready' : 'unknown'}
      aria-label={known ? t('store.wallet.aria', { count }) : t('store.wallet.ariaUnknown')}
      title={t('store.wallet.tip')}
      onClick={onOpen}
    >
      <CreditsIcon />
      <span className="wallet-pill-count">{count}</span>
    </button>
  );
}
