import { describe, expect, it } from 'vitest';
import * as social from './socialChecks';
import * as name from './gameNameChecks';
import * as pay from './payChecks';

const player = { playerId: 'p1', displayName: 'Ash' };
const entry = (seq: number) => ({
  entryId: `e${seq}`, seq, kind: 'donation', deltaCredits: -5, balanceAfterCredits: 10, createdAt: '2026-01-01T00:00:00Z',
});
const pkg = { packageId: 'P100', credits: 100, amountCents: 500, feeCents: 0 };
const payment = {
  paymentId: 'pay-1', state: 'paid', packageId: 'P100', credits: 100, method: 'usdt_trc20', amountCents: 500,
  feeCents: 0, createdAt: '2026-01-01',
};
const qr = { path: 'M0 0h1v1h-1z', side: 21 };

type Row = [string, (v: unknown) => boolean, unknown, boolean];
const rows: Row[] = [
  ['friend display name of 64', social.friendsReply, { items: [{ ...player, displayName: 'x'.repeat(64), state: 'hub' }], complete: false }, true],
  ['friend display name of 65', social.friendsReply, { items: [{ ...player, displayName: 'x'.repeat(65), state: 'hub' }], complete: false }, false],
  ['friend with unknown state', social.friendsReply, { items: [{ ...player, state: 'away' }], complete: true }, false],
  ['friends without complete', social.friendsReply, { items: [] }, false],
  ['requests reply', social.requestsReply, { incoming: [{ ...player, createdAt: 'now' }], outgoing: [] }, true],
  ['request without date', social.requestsReply, { incoming: [player], outgoing: [] }, false],
  ['invite acceptance', social.inviteAcceptance, {
    invite: { inviteId: 'i', from: player, to: player, status: 'joined', createdAt: 'a', expiresAt: 'b' },
    join: { state: 'waitingGame' }, launch: { state: 'notNeeded' } }, true],
  ['invite with status cancelled (double l)', social.invite, { inviteId: 'i', from: player, to: player, status: 'cancelled', createdAt: 'a', expiresAt: 'b' }, false],
  ['hidden list of texts', social.hiddenList, ['a', 'b'], true],
  ['hidden list with a number', social.hiddenList, ['a', 1], false],
  ['name of 32 emoji', name.claim, { name: '😀'.repeat(32) }, true],
  ['name of 33 emoji', name.claim, { name: '😀'.repeat(33) }, false],
  ['name state with null name and no rules', name.nameState, { name: null }, true],
  ['name rules with charset starting in a digit', name.nameState, { name: null, rules: { minLength: 3, maxLength: 16, charset: '1abc' } }, false],
  ['available with a reason', name.availability, { available: true, reason: 'NAME_TAKEN' }, false],
  ['unavailable with a reason', name.availability, { available: false, reason: 'NAME_RESERVED' }, true],
  ['unavailable without a reason', name.availability, { available: false }, false],
  ['ledger page of 100', pay.ledgerPage, { items: Array.from({ length: 100 }, (_, i) => entry(i)) }, true],
  ['ledger page of 101', pay.ledgerPage, { items: Array.from({ length: 101 }, (_, i) => entry(i)) }, false],
  ['ledger with a fractional seq', pay.ledgerPage, { items: [{ ...entry(1), seq: 1.5 }] }, false],
  ['ledger with next cursor of 129', pay.ledgerPage, { items: [], nextCursor: 'c'.repeat(129) }, false],
  ['card offer debit with 2 instalments', pay.cardOffer, { mode: 'mp_live', items: [{ ...pkg, funding: 'debit', maxInstallments: 2 }] }, false],
  ['card offer credit with 18 instalments', pay.cardOffer, { mode: 'mp_live', items: [{ ...pkg, funding: 'credit', maxInstallments: 18 }] }, true],
  ['card offer without items', pay.cardOffer, { mode: 'mp_test', items: [] }, false],
  ['usdt amount with five decimals', pay.payment, { ...payment, usdtAmount: '1.50000' }, false],
  ['usdt amount of one half', pay.payment, { ...payment, usdtAmount: '0.500000' }, true],
  ['usdt amount with a leading zero', pay.payment, { ...payment, usdtAmount: '01.500000' }, false],
  ['payment with a bad hash', pay.payment, { ...payment, usdtTxHash: 'A'.repeat(64) }, false],
  ['charge with side 20', pay.charge, { payment, qr: { ...qr, side: 20 }, pixCode: 'x', receiverName: 'r', receiverCnpj: 'c' }, false],
  ['charge with side 201', pay.charge, { payment, qr: { ...qr, side: 201 }, pixCode: 'x', receiverName: 'r', receiverCnpj: 'c' }, false],
  ['charge with an L in the path', pay.charge, { payment, qr: { ...qr, path: 'M0 0L1 1' }, pixCode: 'x', receiverName: 'r', receiverCnpj: 'c' }, false],
  ['charge with an empty path', pay.charge, { payment, qr: { ...qr, path: '' }, pixCode: 'x', receiverName: 'r', receiverCnpj: 'c' }, false],
  ['charge with side 200', pay.charge, { payment, qr: { ...qr, side: 200 }, pixCode: 'x', receiverName: 'r', receiverCnpj: 'c' }, true],
  ['tron address with an O', pay.linkedWallet, { address: 'T' + 'O'.repeat(33), linkedAt: 'now' }, false],
  ['unlink reply of an empty object', pay.unlinkReply, {}, false],
  ['unlink reply of null', pay.unlinkReply, null, true],
  ['offers over 50', pay.offersReply, { gameId: 'g', currency: 'gold', tableVersion: 1, offers: Array.from({ length: 51 }, () => ({ offerId: 'o', credits: 1, quantity: 1 })) }, false],
  ['wallet with unknown extra fields', pay.wallet, { balanceCredits: 0, hold: false, ledgerSeq: 3, extra: [1] }, true],
  ['wallet over the safe integer range', pay.wallet, { balanceCredits: 2 ** 53, hold: false, ledgerSeq: 3 }, false],
  ['membership list item in an unknown state', pay.memberships, [{ membershipId: 'm', gameId: 'g', tierId: 't', rank: 1, priceCredits: 1, state: 'paused', startsAt: 'a', endsAt: 'b' }], false],
];

describe('reply checks', () => {
  it.each(rows)('%s', (_label, check, reply, ok) => {
    const before = JSON.stringify(reply);
    expect(check(reply)).toBe(ok);
    expect(JSON.stringify(reply)).toBe(before);
  });

  it('never throws on values of any type', () => {
    for (const v of [undefined, null, 0, 'x', [], {}, [null], { items: null }]) {
      for (const check of [social.friendsReply, name.availability, pay.packagesReply, pay.depositIntent]) {
        expect(check(v)).toBe(false);
      }
    }
  });
});
