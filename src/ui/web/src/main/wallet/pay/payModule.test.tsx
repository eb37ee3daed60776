import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { act, render, renderHook } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { FakeBridge } from '../../../test/fakeBridge';
import { payApi } from '../../../shared/api';
import { payFailure, type CallFailure } from '../../../shared/api/callFailure';
import type { PaymentView } from '../../../shared/api/payTypes';
import { translateIn } from '../../../shared/i18n/translate';
import { notifyCreditsChanged } from './creditsEvent';
import { payErrorText } from './payErrorText';
import { formatCountdown, formatMoney, formatUsdt, netCents, pillCount } from './payFormat';
import { PixQr } from './PixQr';
import { depositPollDelay, paymentPollDelay } from './polling';
import { usePaymentPolling } from './usePaymentPolling';
import { useWalletBalance } from './useWalletBalance';

const en = (key: string, params?: Record<string, string | number | null | undefined>) => translateIn('en', 'launcher', key, params);
const whole = (n: number) => new Intl.NumberFormat('en').format(n);
const text = (f: CallFailure) => payErrorText(en, f, whole);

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

afterEach(() => vi.useRealTimers());

describe('failure texts', () => {
  it.each<[string, unknown, string]>([
    ['a plain framework text', 'invalid args `packageId` for command `pay_create_charge`', en('wallet.error.PAY_UNKNOWN')],
    ['an unknown code from a failing server', { code: 'SOMETHING_NEW', status: 503 }, en('wallet.error.PAY_UNAVAILABLE')],
    ['an unknown code of a refusal', { code: 'SOMETHING_NEW', status: 409 }, 'That didn’t work. Try again in a moment.'],
    ['a code in lower case', { code: 'rate_limited', status: 429 }, en('wallet.error.PAY_UNKNOWN')],
    ['a rate limit without a delay', { code: 'RATE_LIMITED', status: 429 }, 'Too many attempts. Try again in 60 seconds.'],
    ['a rate limit with its delay', { code: 'RATE_LIMITED', status: 429, retryAfterSecs: 12 }, 'Too many attempts. Try again in 12 seconds.'],
    [
      'the monthly cap without details',
      { code: 'DONATION_CAP_REACHED', status: 409 },
      'This donation would pass the monthly limit (0 of 2,000 credits used this month, open charges included).',
    ],
    ['a short balance', { code: 'INSUFFICIENT_CREDITS', status: 409, details: { balanceCredits: 1500, priceCredits: 2000 } }, 'Not enough QLM Credits: your balance is 1,500.'],
    ['too many charges without details', { code: 'TOO_MANY_OPEN_CHARGES', status: 409 }, 'You have 10 open charges. Pay or cancel one first.'],
    ['a declined confirmation', { code: 'PAY_NOT_CONFIRMED', status: 0 }, 'Cancelled. Nothing was spent.'],
  ])('%s', (_, rejection, expected) => {
    expect(text(payFailure(rejection))).toBe(expected);
  });

  it('keeps only known details that are counts, and a state only when it is a payment state', () => {
    expect(payFailure({ code: 'X', status: 1, details: { other: 1, open: -1, max: 2.5 } })).toEqual({ code: 'X', status: 1 });
    expect(payFailure({ code: 'X', status: 1, details: { state: 'gone', open: 2 } })).toEqual({ code: 'X', status: 1, details: { open: 2 } });
  });
});

describe('poll waits', () => {
  it.each([
    [0, 0, 3_000],
    [119_999, 0, 3_000],
    [120_000, 0, 5_000],
    [600_000, 0, 10_000],
    [0, 1, 6_000],
    [0, 2, 12_000],
    [0, 3, 24_000],
    [0, 4, 48_000],
    [0, 5, 60_000],
    [0, 9, 60_000],
    [700_000, 2, 40_000],
  ])('a payment after %i ms and %i failures waits %i ms', (elapsed, failures, wait) => {
    expect(paymentPollDelay(elapsed, failures)).toBe(wait);
  });
  it.each([
    [0, 15_000],
    [1, 30_000],
    [2, 60_000],
    [3, 120_000],
    [7, 120_000],
  ])('the deposits after %i failures wait %i ms', (failures, wait) => expect(depositPollDelay(failures)).toBe(wait));
});

describe('display formats', () => {
  // The core's card window reads the same table: one charge reads alike in both windows.
  const moneyTexts = JSON.parse(readFileSync(join(import.meta.dirname, '..', '..', '..', '..', '..', '..', '..', 'tests', 'fixtures', 'money-texts.json'), 'utf8')) as {
    cases: { locale: string; cents: number; text: string }[];
  };
  it.each(moneyTexts.cases.map((c) => [c.locale, c.cents, c.text] as const))('writes %s %i centavos as %s', (locale, cents, text) =>
    expect(formatMoney(cents, locale)).toBe(text),
  );

  it('writes money, USDT amounts, countdowns and the pill count for the language', () => {
    expect(formatMoney(-1050, 'en')).toBe('-R$ 10.50');
    expect(formatUsdt('12.500000', 'en')).toBe('12.5');
    expect(formatUsdt('5.000000', 'de')).toBe('5');
    expect(formatUsdt('999999999999.000001', 'en')).toBe('999,999,999,999.000001');
    expect(formatUsdt('1234.250000', 'pt-BR')).toBe('1.234,25');
    expect(formatUsdt('12.5', 'en')).toBe('12.5');
    expect(formatCountdown(0)).toBe('0:00');
    expect(formatCountdown(1799)).toBe('29:59');
    expect(pillCount(1200, 'en')).toBe('1,200');
    expect(pillCount(null, 'en')).toBe('—');
    expect(pillCount(-1, 'en')).toBe('—');
    expect(pillCount(Number.NaN, 'en')).toBe('—');
  });
  it('values a package at its amount less its fee, also where the credits say otherwise', () => {
    expect(netCents({ amountCents: 1100, feeCents: 100 })).toBe(1000);
    expect(netCents({ amountCents: 1100, feeCents: 150 })).toBe(950);
  });
});

describe('reply checks of the payment calls', () => {
  const charge = {
    payment: payment(),
    qr: { path: 'M4 4h3v1h-3z', side: 29 },
    pixCode: '000201',
    receiverName: 'QUILLMOR NETWORK',
    receiverCnpj: '00.000.000/0000-00',
  };
  it('refuses a QR path with another letter and a hold written as text', async () => {
    new FakeBridge()
      .on('pay_create_charge', () => ({ ...charge, qr: { ...charge.qr, path: 'M4 4L3 1z' } }))
      .on('pay_wallet', () => ({ balanceCredits: 1, hold: 'false', ledgerSeq: 1 }))
      .install();
    await expect(payApi.createCharge('d10')).rejects.toMatchObject({ name: 'PayCallError', failure: { code: 'PAY_BAD_RESPONSE', status: 0 } });
    await expect(payApi.wallet()).rejects.toMatchObject({ failure: { code: 'PAY_BAD_RESPONSE', status: 0 } });
  });
  it('reads a deposit whose amount and hash the core wrote as null as one without them', async () => {
    const deposit = { paymentId: 'p1', state: 'created', credits: 5, createdAt: '2026-01-02T03:04:05Z' };
    new FakeBridge()
      .on('pay_usdt_deposits', () => [{ ...deposit, amount: null, txHash: null }, { ...deposit, paymentId: 'p2', amount: '5.000000', txHash: 'a'.repeat(64) }])
      .install();
    const [first, second] = await payApi.usdtDeposits();
    expect(first).toEqual(deposit);
    expect('amount' in first!).toBe(false);
    expect(second).toMatchObject({ amount: '5.000000', txHash: 'a'.repeat(64) });
  });
});

describe('the QR drawing', () => {
  it('draws the path over a white square at a readable size, and nothing for a path of another form', () => {
    const { container, rerender } = render(<PixQr path="M4 4h3v1h-3z" side={29} label="Pix QR code" />);
    const svg = container.querySelector('svg')!;
    expect(svg.getAttribute('role')).toBe('img');
    expect(svg.getAttribute('aria-label')).toBe('Pix QR code');
    expect(svg.getAttribute('viewBox')).toBe('0 0 29 29');
    expect(svg.getAttribute('width')).toBe(String(29 * 11));
    expect(svg.getAttribute('shape-rendering')).toBe('crispEdges');
    rerender(<PixQr path="M4 4h3v1h-3z" side={200} label="x" />);
    expect(container.querySelector('svg')!.getAttribute('width')).toBe('1000');
    rerender(<PixQr path="M4 4 L3 1" side={29} label="x" />);
    expect(container.querySelector('svg')).toBeNull();
    rerender(<PixQr path="" side={29} label="x" />);
    expect(container.querySelector('svg')).toBeNull();
  });
});

describe('following a payment', () => {
  it('checks every 3 s, backs off after failures, settles once and stops', async () => {
    vi.useFakeTimers();
    const answers: Array<PaymentView | Error> = [payment(), new Error('down'), new Error('down'), payment({ state: 'paid' })];
    const bridge = new FakeBridge()
      .on('pay_charge_status', () => {
        const next = answers.shift() ?? payment({ state: 'paid' });
        if (next instanceof Error) throw { code: 'PAY_NETWORK', status: 0 };
        return next;
      })
      .install();
    const settled = vi.fn();
    const followed = payment();
    const { result } = renderHook(() => usePaymentPolling(followed, settled));
    const calls = () => bridge.calls.filter((c) => c.cmd === 'pay_charge_status').length;
    await act(() => vi.advanceTimersByTimeAsync(2_999));
    expect(calls()).toBe(0);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(calls()).toBe(1);
    await act(() => vi.advanceTimersByTimeAsync(3_000)); // fails
    expect(calls()).toBe(2);
    await act(() => vi.advanceTimersByTimeAsync(5_999)); // one failure: 6 s
    expect(calls()).toBe(2);
    await act(() => vi.advanceTimersByTimeAsync(1)); // fails again
    await act(() => vi.advanceTimersByTimeAsync(12_000)); // two failures: 12 s, then paid
    expect(calls()).toBe(4);
    expect(result.current.state).toBe('paid');
    expect(settled).toHaveBeenCalledTimes(1);
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(calls()).toBe(4);
  });

  it('gives up after 30 minutes and keeps the last state; a settled payment is never asked about', async () => {
    vi.useFakeTimers();
    const bridge = new FakeBridge().on('pay_charge_status', () => payment({ state: 'processing' })).install();
    const open = payment();
    const { result, rerender } = renderHook(({ p }) => usePaymentPolling(p), { initialProps: { p: open } });
    await act(() => vi.advanceTimersByTimeAsync(1_800_000));
    const made = bridge.calls.length;
    await act(() => vi.advanceTimersByTimeAsync(600_000));
    expect(bridge.calls.length - made).toBeLessThanOrEqual(1);
    expect(result.current.state).toBe('processing');
    const paid = payment({ state: 'paid' });
    rerender({ p: paid });
    const after = bridge.calls.length;
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(bridge.calls.length).toBe(after);
    expect(result.current).toBe(paid);
  });
});

describe('the balance hook', () => {
  it('reads at once, on focus and on the credits event, keeps the last value on failure, and not while disabled', async () => {
    let next: number | Error = 120;
    const bridge = new FakeBridge()
      .on('pay_wallet', () => {
        if (next instanceof Error) throw { code: 'PAY_NETWORK', status: 0 };
        return { balanceCredits: next, hold: false, ledgerSeq: 1 };
      })
      .install();
    const { result, rerender } = renderHook(({ on, key }) => useWalletBalance(on, key), { initialProps: { on: true, key: 'a' } });
    await act(async () => undefined);
    expect(result.current).toBe(120);
    next = 130;
    await act(async () => void window.dispatchEvent(new Event('focus')));
    expect(result.current).toBe(130);
    next = new Error('down');
    await act(async () => notifyCreditsChanged());
    expect(result.current).toBe(130);
    next = 140;
    rerender({ on: true, key: 'b' });
    await act(async () => undefined);
    expect(result.current).toBe(140);
    const reads = bridge.calls.length;
    rerender({ on: false, key: 'c' });
    await act(async () => notifyCreditsChanged());
    expect(bridge.calls.length).toBe(reads);
  });
});
