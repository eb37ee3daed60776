import { PayCallError, payFailure } from './callFailure';
import * as c from './checks/payChecks';
import { cmd, optional } from './declare';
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

export const payApi = {
  wallet: () => w(c.wallet, r.wallet),
  ledger: (cursor?: string | null) => w(c.ledgerPage, r.ledger, cursor),
  packages: () => w(c.packagesReply, r.packages),
  payments: (cursor?: string | null) => w(c.paymentsPage, r.payments, cursor),
  createCharge: (packageId: string) => w(c.charge, r.createCharge, packageId),
  chargeQr: (paymentId: string) => w(c.charge, r.chargeQr, paymentId),
  chargeStatus: (paymentId: string) => w(c.payment, r.chargeStatus, paymentId),
  cancelCharge: (paymentId: string) => w(c.payment, r.cancelCharge, paymentId),
  cardStart: (packageId: string, funding: 'credit' | 'debit') => w(c.payment, r.cardStart, packageId, funding),
  /** Resolves with the linked wallet, or null when none is linked. */
  usdtWallet: async (): Promise<unknown> => {
    const reply = await w<{ wallet: unknown }>(c.walletLinkReply, r.usdtWallet);
    return reply.wallet;
  },
  usdtLink: (address: string) => w(c.linkedWallet, r.usdtLink, address),
  usdtUnlink: async (): Promise<void> => {
    await w(c.unlinkReply, r.usdtUnlink);
  },
  usdtIntent: () => w(c.depositIntent, r.usdtIntent),
  usdtDeposits: () => w(c.deposits, r.usdtDeposits),
  offers: (gameId: string) => w(c.offersReply, r.offers, gameId),
  founderTiers: (gameId: string) => w(c.founderTiersReply, r.founderTiers, gameId),
  memberships: () => w(c.memberships, r.memberships),
  convert: (gameId: string, offerId: string) => w(c.conversion, r.convert, gameId, offerId),
  conversion: (conversionId: string) => w(c.conversion, r.conversion, conversionId),
  activateFounder: (gameId: string, tierId: string) => w(c.membership, r.activateFounder, gameId, tierId),
};
