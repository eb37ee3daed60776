import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FakeBridge } from '../../test/fakeBridge';
import type { MembershipView, PaymentView } from '../../shared/api/payTypes';
import { WalletOpenerContext } from '../shell/shellContext';
import { CardPaymentPanel } from './CardPaymentPanel';
import { ConvertSection } from './ConvertSection';
import { DonateSection } from './DonateSection';
import { tierAction } from './founder';
import { OpenChargesSection } from './OpenChargesSection';
import { CREDITS_CHANGED_EVENT } from './pay/creditsEvent';
import { UsdtPanel } from './UsdtPanel';
import { WalletPage } from './WalletPage';
import { WalletPill } from './WalletPill';

const TRON = 'TMLfm7fpizjZpuDAoVk2cdxyX6VVMez65X';
const DEPOSIT_ADDRESS = 'TLYVcEkukp1RvQhnYfoThFsRj9ZHPEDYcV';
const flush = () => act(async () => undefined);

const payment = (over: Partial<PaymentView> = {}): PaymentView => ({
  paymentId: '6f1c2d3e-4b5a-4c6d-8e7f-0123456789ab',
  state: 'created',
  packageId: 'd10',
  credits: 10,
  method: 'pix',
  amountCents: 1000,
  feeCents: 0,
  createdAt: '2026-01-02T03:04:05Z',
  ...over,
});
const membership = (over: Partial<MembershipView>): MembershipView => ({
  membershipId: 'm1',
  gameId: 'gravewind',
  tierId: 'bronze',
  rank: 1,
  priceCredits: 100,
  state: 'active',
  startsAt: '2026-01-02T03:04:05Z',
  endsAt: '2026-02-01T03:04:05Z',
  ...over,
});
const packages = {
  items: [{ packageId: 'd10', credits: 10, amountCents: 1000, feeCents: 0 }],
  monthlyCapCredits: 500,
  maxOpenCharges: 3,
  card: {
    mode: 'mp_live',
    items: [
      // Credits and fee that do not add up to the amount: the amount less the fee is shown.
      { packageId: 'd10', funding: 'credit', credits: 10, amountCents: 1100, feeCents: 150, maxInstallments: 2 },
      { packageId: 'd10', funding: 'debit', credits: 10, amountCents: 1100, feeCents: 100, maxInstallments: 1 },
    ],
  },
};
const charge = {
  payment: payment({ expiresAt: '2999-01-01T00:00:00Z' }),
  qr: { path: 'M4 4h3v1h-3z', side: 29 },
  pixCode: '00020101021226',
  receiverName: 'QUILLMOR NETWORK',
  receiverCnpj: '00.000.000/0000-00',
};

let bridge: FakeBridge;
beforeEach(() => {
  bridge = new FakeBridge()
    .on('pay_wallet', () => ({ balanceCredits: 120, hold: false, ledgerSeq: 7 }))
    .on('pay_packages', () => packages)
    .on('pay_payments', () => ({ items: [] }))
    .on('pay_ledger', () => ({ items: [] }))
    .on('pay_usdt_wallet', () => ({ wallet: null }))
    .on('pay_usdt_deposits', () => [])
    .install();
});
afterEach(() => vi.useRealTimers());
const calls = (cmd: string) => bridge.calls.filter((c) => c.cmd === cmd);

describe('the pill and the wallet page', () => {
  it('entering the wallet page raises the credits event once the balance is read, and the pill reads again', async () => {
    const seen = vi.fn();
    window.addEventListener(CREDITS_CHANGED_EVENT, seen);
    render(
      <>
        <WalletPill onOpen={() => undefined} refreshKey="wallet" />
        <WalletPage />
      </>,
    );
    await flush();
    window.removeEventListener(CREDITS_CHANGED_EVENT, seen);
    expect(seen).toHaveBeenCalledTimes(1);
    // The pill, the balance section, then the pill again after the event.
    expect(calls('pay_wallet')).toHaveLength(3);
    const pill = screen.getByTestId('wallet-pill');
    expect(pill.getAttribute('data-state')).toBe('ready');
    expect(pill.getAttribute('aria-label')).toBe('QLM Credits: 120. Open the wallet');
    expect(screen.getByTestId('wallet-balance').textContent).toBe('120 QLM Credits');
  });

  it('a pill that cannot read the balance shows a dash and an unknown label', async () => {
    bridge.on('pay_wallet', () => {
      throw { code: 'PAY_NETWORK', status: 0 };
    });
    render(<WalletPill onOpen={() => undefined} refreshKey="store" />);
    await flush();
    const pill = screen.getByTestId('wallet-pill');
    expect(pill.getAttribute('data-state')).toBe('unknown');
    expect(pill.textContent).toBe('—');
    expect(pill.getAttribute('aria-label')).toBe('QLM Credits: balance unknown. Open the wallet');
  });

  it('a held wallet warns with the support links and blocks buying', async () => {
    bridge.on('pay_wallet', () => ({ balanceCredits: 5, hold: true, ledgerSeq: 1 }));
    render(<WalletPage />);
    await flush();
    expect(screen.getAllByText(/Your wallet is on hold/)).toHaveLength(2);
    expect(screen.getByRole('button', { name: 'Open the support channel' })).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: /10 QLM Credits/ }));
    expect((screen.getByRole('button', { name: 'Pay with Pix' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('a Pix package names its fee only when it has one', async () => {
    const items = [...packages.items, { packageId: 'd25', credits: 25, amountCents: 2550, feeCents: 50 }];
    bridge.on('pay_packages', () => ({ ...packages, items }));
    render(<WalletPage />);
    await flush();
    expect(screen.getByRole('button', { name: /^10 QLM Credits/ }).textContent).toBe('10 QLM CreditsR$ 10.00');
    expect(screen.getByRole('button', { name: /^25 QLM Credits/ }).textContent).toContain('includes the R$ 0.50 Pix fee');
  });

  it('a PIX purchase follows the charge to paid, reads the balance again, and closing returns to the packages', async () => {
    vi.useFakeTimers();
    bridge.on('pay_create_charge', () => charge).on('pay_charge_status', () => payment({ state: 'paid' }));
    render(<WalletPage />);
    await flush();
    fireEvent.click(screen.getByRole('button', { name: /10 QLM Credits/ }));
    expect(screen.getByTestId('wallet-quote').textContent).toMatch(/Total.*R\$ 10\.00/);
    fireEvent.click(screen.getByRole('button', { name: 'Pay with Pix' }));
    await flush();
    expect(screen.getByRole('img', { name: 'Pix QR code' })).toBeTruthy();
    expect(screen.getByTestId('charge-state').textContent).toBe('Waiting for payment');
    expect(screen.getByText(/QUILLMOR NETWORK \(CNPJ 00\.000\.000\/0000-00\)/, { selector: 'dd' })).toBeTruthy();
    const walletReads = calls('pay_wallet').length;
    await act(() => vi.advanceTimersByTimeAsync(3_000));
    expect(screen.getByTestId('charge-state').textContent).toBe('Paid');
    expect(screen.getByText('Paid. The credits are in your wallet.')).toBeTruthy();
    expect(screen.queryByRole('img', { name: 'Pix QR code' })).toBeNull();
    expect(calls('pay_wallet').length).toBe(walletReads + 1);
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(screen.getByRole('heading', { name: 'Get QLM Credits' })).toBeTruthy();
  });

  it('cancelling a charge shows the answer as settled and reads as cancelled, not as run out', async () => {
    // The service answers a cancelled charge as "expired", its expiry time still ahead.
    bridge.on('pay_create_charge', () => charge).on('pay_cancel_charge', () => payment({ state: 'expired', expiresAt: '2999-01-01T00:00:00Z' }));
    render(<WalletPage />);
    await flush();
    fireEvent.click(screen.getByRole('button', { name: /10 QLM Credits/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Pay with Pix' }));
    await flush();
    fireEvent.click(screen.getByRole('button', { name: 'Cancel charge' }));
    await flush();
    expect(screen.getByTestId('charge-state').textContent).toBe('Cancelled');
    expect(screen.queryByTestId('charge-countdown')).toBeNull();
    expect(screen.getByRole('button', { name: 'Close' })).toBeTruthy();
  });

  it('a charge that runs out while followed still reads as expired', async () => {
    vi.useFakeTimers();
    bridge.on('pay_create_charge', () => charge).on('pay_charge_status', () => payment({ state: 'expired' }));
    render(<WalletPage />);
    await flush();
    fireEvent.click(screen.getByRole('button', { name: /10 QLM Credits/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Pay with Pix' }));
    await flush();
    await act(() => vi.advanceTimersByTimeAsync(3_000));
    expect(screen.getByTestId('charge-state').textContent).toBe('Expired');
  });

  it('a failed charge shows its text under the section', async () => {
    bridge.on('pay_create_charge', () => {
      throw { code: 'TOO_MANY_OPEN_CHARGES', status: 409, details: { open: 3, max: 3 } };
    });
    render(<WalletPage />);
    await flush();
    fireEvent.click(screen.getByRole('button', { name: /10 QLM Credits/ }));
    fireEvent.click(screen.getByRole('button', { name: 'Pay with Pix' }));
    await flush();
    expect(screen.getByText('You have 3 open charges. Pay or cancel one first.')).toBeTruthy();
  });
});

describe('buying by card', () => {
  it('a card payment cancelled from its panel reads as cancelled', async () => {
    const onSettled = vi.fn();
    bridge.on('pay_cancel_charge', () => payment({ method: 'card', state: 'expired' }));
    render(<CardPaymentPanel payment={payment({ method: 'card' })} onSettled={onSettled} onClose={() => undefined} />);
    fireEvent.click(screen.getByRole('button', { name: 'Cancel charge' }));
    await flush();
    expect(screen.getByTestId('card-state').textContent).toBe('Cancelled');
    expect(onSettled).toHaveBeenCalledWith(expect.objectContaining({ state: 'expired' }));
  });

  it('offers the fundings that have packages and shows the amount less the fee', async () => {
    const onCard = vi.fn();
    bridge.on('pay_card_start', () => payment({ method: 'card', amountCents: 1100, feeCents: 150, cardFunding: 'credit' }));
    render(<DonateSection hold={false} onCharge={() => undefined} onCard={onCard} onDepositPaid={() => undefined} />);
    await flush();
    fireEvent.click(screen.getByRole('radio', { name: /Card/ }));
    const fundings = within(screen.getByRole('radiogroup', { name: 'Card type' }));
    expect(fundings.getAllByRole('radio').map((r) => r.getAttribute('aria-checked'))).toEqual(['true', 'false']);
    const pkg = screen.getByRole('button', { name: /10 QLM Credits/ });
    expect(pkg.textContent).toContain('R$ 9.50 + fee R$ 1.50');
    expect(pkg.textContent).toContain('up to 2x');
    fireEvent.click(pkg);
    expect(screen.getByTestId('wallet-quote').textContent).toMatch(/Card fee.*R\$ 1\.50.*Total.*R\$ 11\.00/);
    fireEvent.click(screen.getByRole('button', { name: 'Pay by card' }));
    await flush();
    expect(bridge.calls.at(-1)).toEqual({ cmd: 'pay_card_start', args: { packageId: 'd10', funding: 'credit' } });
    expect(onCard).toHaveBeenCalledTimes(1);
    fireEvent.click(fundings.getByRole('radio', { name: /Elo debit/ }));
    expect(screen.getByRole('button', { name: /10 QLM Credits/ }).textContent).toContain('single payment');
  });

  it('without a card offer the card method is switched off and marked soon; a method change clears the choice', async () => {
    bridge.on('pay_packages', () => ({ ...packages, card: undefined }));
    render(<DonateSection hold={false} onCharge={() => undefined} onCard={() => undefined} onDepositPaid={() => undefined} />);
    await flush();
    const card = screen.getByRole('radio', { name: /Card/ }) as HTMLButtonElement;
    expect(card.disabled).toBe(true);
    expect(card.textContent).toContain('Soon');
    fireEvent.click(screen.getByRole('button', { name: /10 QLM Credits/ }));
    expect(screen.getByTestId('wallet-quote')).toBeTruthy();
    fireEvent.click(screen.getByRole('radio', { name: /USDT/ }));
    fireEvent.click(screen.getByRole('radio', { name: 'Pix' }));
    expect(screen.queryByTestId('wallet-quote')).toBeNull();
  });
});

describe('open charges', () => {
  it('lists open PIX charges and card payments already sent, not a card payment still in its window', async () => {
    bridge.on('pay_payments', () => ({
      items: [
        payment({ paymentId: 'a' }),
        payment({ paymentId: 'b', method: 'card' }),
        payment({ paymentId: 'c', method: 'card', installments: 3, amountCents: 2000 }),
        payment({ paymentId: 'd', state: 'paid' }),
      ],
    }));
    bridge.on('pay_charge_qr', () => charge);
    const onShow = vi.fn();
    const { container } = render(<OpenChargesSection refresh={0} onShow={onShow} />);
    await flush();
    const rows = [...container.querySelectorAll('[data-payment]')].map((r) => r.getAttribute('data-payment'));
    expect(rows).toEqual(['a', 'c']);
    expect(container.querySelector('[data-payment="c"]')!.textContent).toContain('Being processed');
    fireEvent.click(screen.getByRole('button', { name: 'Show' }));
    await flush();
    expect(onShow).toHaveBeenCalledWith(charge);
  });

  it('is not shown at all without open charges; a failed read offers a retry', async () => {
    const { container, unmount } = render(<OpenChargesSection refresh={0} onShow={() => undefined} />);
    await flush();
    expect(container.innerHTML).toBe('');
    unmount();
    bridge.on('pay_payments', () => {
      throw { code: 'PAY_NETWORK', status: 0 };
    });
    render(<OpenChargesSection refresh={0} onShow={() => undefined} />);
    await flush();
    expect(screen.getByText('Your open charges could not be loaded.')).toBeTruthy();
    bridge.on('pay_payments', () => ({ items: [payment()] }));
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    await flush();
    expect(screen.getByRole('button', { name: 'Show' })).toBeTruthy();
  });
});

describe('USDT', () => {
  const intent = {
    receiveAddress: DEPOSIT_ADDRESS,
    fromAddress: TRON,
    qr: { path: 'M4 4h3v1h-3z', side: 29 },
    minAmount: '5.000000',
    suggestedAmounts: [10],
    monthlyCapCredits: 1000,
    monthRemainingCredits: 900,
  };

  it('checks the address as it is typed and says why a wallet in use cannot be registered', async () => {
    bridge.on('pay_usdt_link', () => {
      throw { code: 'WALLET_IN_USE', status: 409 };
    });
    render(<UsdtPanel live onDepositPaid={() => undefined} />);
    await flush();
    const field = screen.getByLabelText('Your TRON wallet address');
    const submit = screen.getByRole('button', { name: 'Register wallet' }) as HTMLButtonElement;
    fireEvent.change(field, { target: { value: 'T123' } });
    expect(screen.queryByText('This is not a valid TRON address.')).toBeNull();
    fireEvent.blur(field);
    expect(screen.getByText('This is not a valid TRON address.')).toBeTruthy();
    expect(submit.disabled).toBe(true);
    fireEvent.change(field, { target: { value: `  ${TRON}\n` } });
    expect(screen.getByText('Valid TRON address.')).toBeTruthy();
    fireEvent.click(submit);
    await flush();
    expect(bridge.calls.find((c) => c.cmd === 'pay_usdt_link')!.args).toEqual({ address: TRON });
    expect(screen.getByText(/already registered to another account/)).toBeTruthy();
    expect(screen.getAllByRole('button', { name: 'Open the support channel' }).length).toBeGreaterThan(1);
    fireEvent.change(field, { target: { value: TRON + ' ' } });
    expect(screen.queryByText(/already registered to another account/)).toBeNull();
  });

  it('shows the deposit address only for the registered wallet', async () => {
    bridge
      .on('pay_usdt_wallet', () => ({ wallet: { address: TRON, linkedAt: '2026-01-02T03:04:05Z' } }))
      .on('pay_usdt_intent', () => intent);
    const { unmount } = render(<UsdtPanel live onDepositPaid={() => undefined} />);
    await flush();
    expect(screen.getByTestId('usdt-receive-address').textContent).toBe(DEPOSIT_ADDRESS);
    expect(screen.getByRole('img', { name: 'QR code of the deposit address' })).toBeTruthy();
    expect(screen.getByText('Smallest deposit: 5 USDT')).toBeTruthy();
    expect(screen.getByText('Left this month: 900 of 1,000 credits')).toBeTruthy();
    unmount();
    bridge.on('pay_usdt_intent', () => ({ ...intent, fromAddress: DEPOSIT_ADDRESS }));
    render(<UsdtPanel live onDepositPaid={() => undefined} />);
    await flush();
    expect(screen.queryByTestId('usdt-receive-address')).toBeNull();
    expect(screen.getByText(/could not be trusted/)).toBeTruthy();
  });

  it('lists deposits with and without amount or hash, and grows the refresh counter when one becomes paid', async () => {
    vi.useFakeTimers();
    const deposit = { paymentId: 'p1', state: 'created', credits: 5, createdAt: '2026-01-02T03:04:05Z' };
    const lists = [
      [{ ...deposit, amount: null, txHash: null }],
      [{ ...deposit, state: 'paid', amount: '5.500000', txHash: 'ab'.repeat(32) }],
    ];
    bridge.on('pay_usdt_deposits', () => lists.shift() ?? [{ ...deposit, state: 'paid' }]);
    const paid = vi.fn();
    render(<UsdtPanel live onDepositPaid={paid} />);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(screen.getByText('Waiting for confirmation')).toBeTruthy();
    expect(screen.queryByText(/USDT$/)).toBeNull();
    expect(paid).not.toHaveBeenCalled();
    await act(() => vi.advanceTimersByTimeAsync(15_000));
    expect(screen.getByText('Credited: 5 credits')).toBeTruthy();
    expect(screen.getByText('5.5 USDT')).toBeTruthy();
    expect(screen.getByText(`Transaction ${'abababab'}…${'abababab'}`)).toBeTruthy();
    expect(paid).toHaveBeenCalledTimes(1);
    await act(() => vi.advanceTimersByTimeAsync(15_000));
    expect(paid).toHaveBeenCalledTimes(1);
  });

  it('switched off, the panel shows the form disabled and hides the address', () => {
    render(<UsdtPanel live={false} onDepositPaid={() => undefined} />);
    expect(screen.getByText('Donations in USDT open soon.')).toBeTruthy();
    expect((screen.getByLabelText('Your TRON wallet address') as HTMLInputElement).disabled).toBe(true);
    expect(screen.getByText('The deposit address shows here once USDT donations open.')).toBeTruthy();
    expect(calls('pay_usdt_wallet')).toHaveLength(0);
  });
});

describe('founder decisions', () => {
  it.each<[string, MembershipView[], string, string]>([
    ['no current term', [], 'gold', 'buy'],
    ['only ended and cancelled terms count as none', [], 'bronze', 'buy'],
    ['the active term of this tier', [membership({})], 'bronze', 'renew'],
    ['the active term of another tier', [membership({})], 'gold', 'blocked'],
    ['a scheduled term', [membership({ state: 'scheduled' })], 'bronze', 'blocked'],
    ['an active and a scheduled term', [membership({}), membership({ membershipId: 'm2', state: 'scheduled' })], 'bronze', 'blocked'],
  ])('%s: %s', (_, current, tier, action) => expect(tierAction(current, tier)).toBe(action));
});

describe('the convert and founder section', () => {
  const offers = { gameId: 'gravewind', currency: 'platinum', tableVersion: 3, offers: [{ offerId: 'coins-100', credits: 10, quantity: 100 }] };
  const tiers = {
    gameId: 'gravewind',
    activationOpen: true,
    tiers: [
      { tierId: 'bronze', rank: 1, priceCredits: 100, termDays: 30 },
      { tierId: 'jade', rank: 2, priceCredits: 150, termDays: 30 },
      { tierId: 'gold', rank: 3, priceCredits: 200, termDays: 30 },
    ],
  };
  const conversion = { conversionId: 'c1', gameId: 'gravewind', offerId: 'coins-100', credits: 10, currency: 'platinum', quantity: 100, createdAt: 'x' };
  beforeEach(() => {
    bridge
      .on('pay_offers', () => offers)
      .on('pay_founder_tiers', () => tiers)
      .on('pay_memberships', () => [membership({}), membership({ membershipId: 'other', gameId: 'othergame', state: 'scheduled' })]);
  });
  const mount = () => {
    const openWallet = vi.fn();
    render(
      <WalletOpenerContext.Provider value={openWallet}>
        <ConvertSection gameId="gravewind" />
      </WalletOpenerContext.Provider>,
    );
    return openWallet;
  };
  const tierRow = (id: string) => document.querySelector(`[data-tier="${id}"]`) as HTMLElement | null;

  it('shows the named tiers only, renew on the active one and blocked buttons elsewhere', async () => {
    const openWallet = mount();
    await flush();
    expect(screen.getByText('Your balance: 120 QLM Credits')).toBeTruthy();
    expect(screen.getByTestId('founder-term').textContent).toBe('You are a Bronze Founder until February 1, 2026.');
    expect(tierRow('jade')).toBeNull();
    const renew = within(tierRow('bronze')!).getByRole('button') as HTMLButtonElement;
    expect(renew.textContent).toBe('Renew');
    expect(renew.disabled).toBe(false);
    const gold = within(tierRow('gold')!).getByRole('button') as HTMLButtonElement;
    expect(gold.textContent).toBe('Become a Founder');
    expect(gold.disabled).toBe(true);
    expect(tierRow('bronze')!.textContent).toContain('100 QLM Credits for 30 days');
    fireEvent.click(screen.getByTestId('open-wallet-link'));
    expect(openWallet).toHaveBeenCalledTimes(1);
  });

  it('with activation closed every tier says soon; a currency without a name shows no offers', async () => {
    bridge.on('pay_founder_tiers', () => ({ ...tiers, activationOpen: false })).on('pay_offers', () => ({ ...offers, currency: 'gems' }));
    mount();
    await flush();
    expect(screen.getAllByTestId('founder-soon')).toHaveLength(2);
    expect(screen.getByText('New Founder terms are closed for now.')).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Convert' })).toBeNull();
  });

  it('a conversion shows its outcome, reads everything again and follows it until delivered', async () => {
    vi.useFakeTimers();
    bridge.on('pay_convert', () => ({ ...conversion, state: 'pending' })).on('pay_conversion', () => ({ ...conversion, state: 'delivered' }));
    const changed = vi.fn();
    window.addEventListener(CREDITS_CHANGED_EVENT, changed);
    mount();
    await act(() => vi.advanceTimersByTimeAsync(0));
    fireEvent.click(screen.getByRole('button', { name: 'Convert' }));
    await act(() => vi.advanceTimersByTimeAsync(0));
    window.removeEventListener(CREDITS_CHANGED_EVENT, changed);
    // Under way: the line carries a progress sign, not the warning triangle.
    const progress = screen.getByText('Converting 10 credits into 100 Platinum…').closest('.banner');
    expect(progress?.getAttribute('data-tone')).toBe('progress');
    expect(progress?.querySelector('svg circle')).toBeTruthy();
    expect(changed).toHaveBeenCalledTimes(1);
    expect(calls('pay_offers')).toHaveLength(2);
    await act(() => vi.advanceTimersByTimeAsync(3_000));
    expect(screen.getByText('Done: 100 Platinum delivered to your game account.')).toBeTruthy();
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(calls('pay_conversion')).toHaveLength(1);
  });

  it('a declined confirmation shows nothing; a short balance says so', async () => {
    bridge.on('pay_convert', () => {
      throw { code: 'PAY_NOT_CONFIRMED', status: 0 };
    });
    mount();
    await flush();
    fireEvent.click(screen.getByRole('button', { name: 'Convert' }));
    await flush();
    expect(screen.queryByRole('alert')).toBeNull();
    bridge.on('pay_convert', () => {
      throw { code: 'INSUFFICIENT_CREDITS', status: 409, details: { balanceCredits: 5 } };
    });
    fireEvent.click(screen.getByRole('button', { name: 'Convert' }));
    await flush();
    expect(screen.getByRole('alert').textContent).toBe('Not enough QLM Credits: your balance is 5.');
  });

  it('an activation shows the term it made', async () => {
    bridge.on('pay_memberships', () => []).on('pay_activate_founder', () => membership({ tierId: 'gold', state: 'scheduled' }));
    mount();
    await flush();
    fireEvent.click(within(tierRow('bronze')!).getByRole('button'));
    await flush();
    expect(bridge.calls.find((c) => c.cmd === 'pay_activate_founder')!.args).toEqual({ gameId: 'gravewind', tierId: 'bronze' });
    expect(screen.getByText('Your Gold Founder term is scheduled from January 2, 2026 until February 1, 2026.')).toBeTruthy();
  });

  it('a failed read offers a retry that reads all four again', async () => {
    bridge.on('pay_offers', () => {
      throw { code: 'PAY_NETWORK', status: 0 };
    });
    mount();
    await flush();
    expect(screen.getByText(/could not be reached/)).toBeTruthy();
    bridge.on('pay_offers', () => offers);
    fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
    await flush();
    expect(screen.getByRole('button', { name: 'Convert' })).toBeTruthy();
    expect(calls('pay_memberships')).toHaveLength(2);
  });
});
