// The store's records as the payment calls answer them, after their shape checks: the core's
// declared reply records (generated), with the words the checks hold to a known set narrowed.
import type * as R from '../../generated/interface';
import type { PaymentState } from './callFailure';

export type { PaymentState };
export type CardFunding = 'credit' | 'debit';
export type LedgerKind = 'donation' | 'conversion' | 'conversion_cancelled' | 'founder' | 'founder_cancelled' | 'reversal' | 'other';
export type ConversionState = 'pending' | 'delivered' | 'cancelled' | 'reversed' | 'processing';
export type MembershipState = 'scheduled' | 'active' | 'ended' | 'cancelled' | 'processing';

/** A reply record with some of its fields narrowed to what its shape check holds them to. */
type Narrowed<T, N extends Partial<Record<keyof T, unknown>>> = Omit<T, keyof N> & N;

export type WalletView = R.WireWallet;
export type LedgerEntry = Narrowed<R.WireLedgerEntry, { kind: LedgerKind }>;

/** A page of a list the store answers (its cursor as the core's page records carry it). */
export type Page<T> = Narrowed<R.WirePage, { items: T[] }>;

export type PackageView = R.PixPackageView;
export type CardPackageView = R.CardPackageView;
export type PackagesView = Narrowed<R.PackagesView, { card?: Narrowed<R.CardPackagesView, { mode: 'mp_test' | 'mp_live' }> }>;

export type PaymentView = Narrowed<R.PaymentView, { state: PaymentState; method: 'pix' | 'card' | 'usdt_trc20' }>;
export type QrView = R.QrView;
export type PixChargeView = Narrowed<R.PixChargeView, { payment: PaymentView }>;

export type LinkedWallet = R.WalletLinkView;
export type DepositIntent = R.UsdtDepositView;

/** One USDT deposit; `amount` and `txHash` are absent while the service has none (the core sends null). */
export type Deposit = Narrowed<R.UsdtDepositEntry, { state: PaymentState; amount?: string; txHash?: string }>;

export type OffersView = R.WireOffers;
export type ConversionView = Narrowed<R.WireConversion, { state: ConversionState }>;
export type TierView = R.WireTier;
export type TiersView = R.WireTiers;
export type MembershipView = Narrowed<R.WireMembership, { state: MembershipState }>;
