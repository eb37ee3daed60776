import { PAYMENT_STATES } from '../callFailure';
import {
  absentOr,
  boolean,
  count,
  countBetween,
  isObject,
  listOf,
  matches,
  nullOr,
  oneOf,
  optionalText,
  record,
  safeInteger,
  text,
  type Check,
} from './shape';

const shortList = (c: Check) => listOf(c, 100);
const page = (c: Check) => record({ items: shortList(c), nextCursor: optionalText(128) });
const paymentState = oneOf(...PAYMENT_STATES);

export const usdtAmount = matches(/^(0|[1-9][0-9]{0,11})\.[0-9]{6}$/);
export const txHash = matches(/^[0-9a-f]{64}$/);
export const tronAddress = matches(/^T[1-9A-HJ-NP-Za-km-z]{33}$/);
/** The QR path pattern: the core's path of dark modules, never empty (a QR code has dark modules). */
export const QR_PATH = /^[Mhvz0-9 -]+$/;
export const qrPicture = record({
  path: (v) => typeof v === 'string' && v.length <= 200_000 && QR_PATH.test(v),
  side: countBetween(21, 200),
});

export const wallet = record({ balanceCredits: count, hold: boolean, ledgerSeq: count, updatedAt: optionalText(40) });
export const ledgerEntry = record({
  entryId: text(36),
  seq: count,
  kind: oneOf('donation', 'conversion', 'conversion_cancelled', 'founder', 'founder_cancelled', 'reversal', 'other'),
  deltaCredits: safeInteger,
  balanceAfterCredits: count,
  createdAt: text(40),
  gameId: optionalText(32),
});
export const ledgerPage = page(ledgerEntry);

export const packageRecord = record({ packageId: text(8), credits: count, amountCents: count, feeCents: count });
export const cardPackage: Check = (v) =>
  packageRecord(v) &&
  isObject(v) &&
  oneOf('credit', 'debit')(v.funding) &&
  countBetween(1, v.funding === 'debit' ? 1 : 18)(v.maxInstallments);
export const cardOffer = record({
  mode: oneOf('mp_test', 'mp_live'),
  items: (v) => shortList(cardPackage)(v) && (v as unknown[]).length >= 1,
});
export const packagesReply = record({
  items: shortList(packageRecord),
  monthlyCapCredits: count,
  maxOpenCharges: count,
  card: absentOr(cardOffer),
});

export const payment = record({
  paymentId: text(36),
  state: paymentState,
  packageId: text(8),
  credits: count,
  method: oneOf('pix', 'card', 'usdt_trc20'),
  amountCents: count,
  feeCents: count,
  createdAt: text(40),
  expiresAt: optionalText(40),
  paidAt: optionalText(40),
  usdtAmount: absentOr(usdtAmount),
  usdtTxHash: absentOr(txHash),
  installments: absentOr(countBetween(1, 18)),
  cardFunding: absentOr(oneOf('credit', 'debit')),
});
export const paymentsPage = page(payment);

export const charge = record({
  payment,
  qr: qrPicture,
  pixCode: text(512),
  receiverName: text(120),
  receiverCnpj: text(32),
});

export const linkedWallet = record({ address: tronAddress, linkedAt: text(40) });
export const walletLinkReply = record({ wallet: nullOr(linkedWallet) });
export const unlinkReply: Check = (v) => v === null || v === undefined;
export const depositIntent = record({
  receiveAddress: tronAddress,
  fromAddress: tronAddress,
  qr: qrPicture,
  minAmount: usdtAmount,
  suggestedAmounts: listOf(count, 6),
  monthlyCapCredits: count,
  monthRemainingCredits: count,
});
export const deposit = record({
  paymentId: text(36),
  state: paymentState,
  credits: count,
  createdAt: text(40),
  // The core writes a missing amount or hash as null.
  amount: absentOr(nullOr(usdtAmount)),
  txHash: absentOr(nullOr(txHash)),
});
export const deposits = shortList(deposit);

export const offer = record({ offerId: text(32), credits: count, quantity: count });
export const offersReply = record({
  gameId: text(32),
  currency: text(32),
  tableVersion: count,
  offers: listOf(offer, 50),
});
export const conversion = record({
  conversionId: text(36),
  gameId: text(32),
  offerId: text(32),
  credits: count,
  currency: text(32),
  quantity: count,
  state: oneOf('pending', 'delivered', 'cancelled', 'reversed', 'processing'),
  createdAt: text(40),
  cancelReason: optionalText(32),
});
export const founderTier = record({ tierId: text(32), rank: count, priceCredits: count, termDays: count });
export const founderTiersReply = record({
  gameId: text(32),
  activationOpen: boolean,
  tiers: listOf(founderTier, 9),
});
export const membership = record({
  membershipId: text(36),
  gameId: text(32),
  tierId: text(32),
  rank: count,
  priceCredits: count,
  state: oneOf('scheduled', 'active', 'ended', 'cancelled', 'processing'),
  startsAt: text(40),
  endsAt: text(40),
});
export const memberships = shortList(membership);
