import { PayCallError, payFailure } from './callFailure';
import * as c from './checks/payChecks';
import { cmd, optional } from './declare';
import type * as T from './payTypes';
import { wrappedSend, type Area } from './wrapped';

const area: Area = { failure: payFailure, error: (f) => new PayCallError(f), badReply: 'PAY_BAD_RESPONSE' };

export const payRows = {
  wallet: cmd('pay_wallet'),
  ledger: cmd('pay_ledger', optional('cursor')),
  packages: cmd('pay_packages'),
  payments: cmd('pay_payments', optional('cursor')),
  createCharge: cmd('pay_create_charge', 'packageId'),
  chargeQr: cmd('pay_charge_qr', 'paymentId'),
  chargeStatus: cmd('pay_charge_status', 'paymentId'),
  cancelCharge: cmd('pay_cancel_charge', 'paymentId'),
  cardStart: cmd('pay_card_start', 'packageId', 'funding'),
  usdtWallet: cmd('pay_usdt_wallet'),
  usdtLink: cmd('pay_usdt_link', 'address'),
  usdtUnlink: cmd('pay_usdt_unlink'),
  usdtIntent: cmd('pay_usdt_intent'),
  usdtDeposits: cmd('pay_usdt_deposits'),
  offers: cmd('pay_offers', 'gameId'),
  founderTiers: cmd('pay_founder_tiers', 'gameId'),
  memberships: cmd('pay_memberships'),
  convert: cmd('pay_convert', 'gameId', 'offerId'),
  conversion: cmd('pay_conversion', 'conversionId'),
  activateFounder: cmd('pay_activate_founder', 'gameId', 'tierId'),
} as const;

const r = payRows;
const w = <T = unknown>(check: (v: unknown) => boolean, row: (typeof r)[keyof typeof r], ...v: unknown[]) =>
  wrappedSend<T>(area, check, row, ...v);

/** A deposit's missing amount or hash arrives as null from the core; screens see it absent. */
function withoutNulls(list: readonly Record<string, unknown>[]): T.Deposit[] {
  return list.map((d) => {
    const out = { ...d };
    if (out.amount === null) delete out.amount;
    if (out.txHash === null) delete out.txHash;
    return out as unknown as T.Deposit;
  });
}

export const payApi = {
  wallet: () => w<T.WalletView>(c.wallet, r.wallet),
  ledger: (cursor?: string | null) => w<T.Page<T.LedgerEntry>>(c.ledgerPage, r.ledger, cursor),
  packages: () => w<T.PackagesView>(c.packagesReply, r.packages),
  payments: (cursor?: string | null) => w<T.Page<T.PaymentView>>(c.paymentsPage, r.payments, cursor),
  createCharge: (packageId: string) => w<T.PixChargeView>(c.charge, r.createCharge, packageId),
  chargeQr: (paymentId: string) => w<T.PixChargeView>(c.charge, r.chargeQr, paymentId),
  chargeStatus: (paymentId: string) => w<T.PaymentView>(c.payment, r.chargeStatus, paymentId),
  cancelCharge: (paymentId: string) => w<T.PaymentView>(c.payment, r.cancelCharge, paymentId),
  cardStart: (packageId: string, funding: T.CardFunding) => w<T.PaymentView>(c.payment, r.cardStart, packageId, funding),
  /** Resolves with the linked wallet, or null when none is linked. */
  usdtWallet: async (): Promise<T.LinkedWallet | null> => {
    const reply = await w<{ wallet: T.LinkedWallet | null }>(c.walletLinkReply, r.usdtWallet);
    return reply.wallet;
  },
  usdtLink: (address: string) => w<T.LinkedWallet>(c.linkedWallet, r.usdtLink, address),
  usdtUnlink: async (): Promise<void> => {
    await w(c.unlinkReply, r.usdtUnlink);
  },
  usdtIntent: () => w<T.DepositIntent>(c.depositIntent, r.usdtIntent),
  usdtDeposits: async (): Promise<T.Deposit[]> => withoutNulls(await w<Record<string, unknown>[]>(c.deposits, r.usdtDeposits)),
  offers: (gameId: string) => w<T.OffersView>(c.offersReply, r.offers, gameId),
  founderTiers: (gameId: string) => w<T.TiersView>(c.founderTiersReply, r.founderTiers, gameId),
  memberships: () => w<T.MembershipView[]>(c.memberships, r.memberships),
  convert: (gameId: string, offerId: string) => w<T.ConversionView>(c.conversion, r.convert, gameId, offerId),
  conversion: (conversionId: string) => w<T.ConversionView>(c.conversion, r.conversion, conversionId),
  activateFounder: (gameId: string, tierId: string) => w<T.MembershipView>(c.membership, r.activateFounder, gameId, tierId),
};
