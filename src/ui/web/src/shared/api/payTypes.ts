// The store's records as the payment calls answer them, after their shape checks.
import type { PaymentState } from './callFailure';

export type { PaymentState };
export type CardFunding = 'credit' | 'debit';
export type LedgerKind = 'donation' | 'conversion' | 'conversion_cancelled' | 'founder' | 'founder_cancelled' | 'reversal' | 'other';
export type ConversionState = 'pending' | 'delivered' | 'cancelled' | 'reversed' | 'processing';
export type MembershipState = 'scheduled' | 'active' | 'ended' | 'cancelled' | 'processing';

export interface WalletView {
  balanceCredits: number;
  hold: boolean;
  ledgerSeq: number;
  updatedAt?: string;
}

export interface LedgerEntry {
  entryId: string;
  seq: number;
  kind: LedgerKind;
  deltaCredits: number;
  balanceAfterCredits: number;
  createdAt: string;
  gameId?: string;
}

export interface Page<T> {
  items: T[];
  nextCursor?: string;
}

export interface PackageView {
  packageId: string;
  credits: number;
  amountCents: number;
  feeCents: number;
}

export interface CardPackageView extends PackageView {
  funding: CardFunding;
  maxInstallments: number;
}

export interface PackagesView {
  items: PackageView[];
  monthlyCapCredits: number;
  maxOpenCharges: number;
  card?: { mode: 'mp_test' | 'mp_live'; items: CardPackageView[] };
}

export interface PaymentView {
  paymentId: string;
  state: PaymentState;
  packageId: string;
  credits: number;
  method: 'pix' | 'card' | 'usdt_trc20';
  amountCents: number;
  feeCents: number;
  createdAt: string;
  expiresAt?: string;
  paidAt?: string;
  usdtAmount?: string;
  usdtTxHash?: string;
  installments?: number;
  cardFunding?: CardFunding;
}

export interface QrView {
  path: string;
  side: number;
}

export interface PixChargeView {
  payment: PaymentView;
  qr: QrView;
  pixCode: string;
  receiverName: string;
  receiverCnpj: string;
}

export interface LinkedWallet {
  address: string;
  linkedAt: string;
}

export interface DepositIntent {
  receiveAddress: string;
  fromAddress: string;
  qr: QrView;
  minAmount: string;
  suggestedAmounts: number[];
  monthlyCapCredits: number;
  monthRemainingCredits: number;
}

/** One USDT deposit; `amount` and `txHash` are absent while the service has none. */
export interface Deposit {
  paymentId: string;
  state: PaymentState;
  credits: number;
  createdAt: string;
  amount?: string;
  txHash?: string;
}

export interface OffersView {
  gameId: string;
  currency: string;
  tableVersion: number;
  offers: { offerId: string; credits: number; quantity: number }[];
}

export interface ConversionView {
  conversionId: string;
  gameId: string;
  offerId: string;
  credits: number;
  currency: string;
  quantity: number;
  state: ConversionState;
  createdAt: string;
  cancelReason?: string;
}

export interface TierView {
  tierId: string;
  rank: number;
  priceCredits: number;
  termDays: number;
}

export interface TiersView {
  gameId: string;
  activationOpen: boolean;
  tiers: TierView[];
}

export interface MembershipView {
  membershipId: string;
  gameId: string;
  tierId: string;
  rank: number;
  priceCredits: number;
  state: MembershipState;
  startsAt: string;
  endsAt: string;
  endedAt?: string;
  endReason?: string;
}
