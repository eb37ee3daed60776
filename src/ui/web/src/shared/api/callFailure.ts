/** The normalised failure of a social, in-game name or payment call. */
export interface CallFailure {
  code: string;
  status: number;
  retryAfterSecs?: number;
  inviteStatus?: string;
  rule?: string;
  details?: PayFailureDetails;
}

export interface PayFailureDetails {
  usedCredits?: number;
  capCredits?: number;
  balanceCredits?: number;
  priceCredits?: number;
  open?: number;
  max?: number;
  state?: PaymentState;
}

export const PAYMENT_STATES = ['created', 'paid', 'held', 'expired', 'contested', 'failed', 'processing'] as const;
export type PaymentState = (typeof PAYMENT_STATES)[number];

abstract class AreaCallError extends Error {
  constructor(
    prefix: string,
    readonly failure: CallFailure,
  ) {
    super(prefix + failure.code);
  }
}

export class SocialCallError extends AreaCallError {
  override readonly name = 'SocialCallError';
  constructor(failure: CallFailure) {
    super('social call failed: ', failure);
  }
}

export class GameNameCallError extends AreaCallError {
  override readonly name = 'GameNameCallError';
  constructor(failure: CallFailure) {
    super('game name call failed: ', failure);
  }
}

export class PayCallError extends AreaCallError {
  override readonly name = 'PayCallError';
  constructor(failure: CallFailure) {
    super('pay call failed: ', failure);
  }
}

const isRecord = (v: unknown): v is Record<string, unknown> =>
  typeof v === 'object' && v !== null && !Array.isArray(v);
const isCount = (v: unknown): v is number => Number.isSafeInteger(v) && (v as number) >= 0;
const isServiceRecord = (v: unknown): v is Record<string, unknown> & { code: string; status: number } =>
  isRecord(v) && typeof v.code === 'string' && typeof v.status === 'number';

/**
 * The failure of a module service's call (social, in-game names): its error or the record the
 * core answered; each service adds its one optional text member.
 */
function moduleFailure(
  ErrorType: typeof SocialCallError | typeof GameNameCallError,
  extra: 'inviteStatus' | 'rule',
): (value: unknown) => CallFailure {
  return (value) => {
    if (value instanceof ErrorType) return value.failure;
    if (!isServiceRecord(value)) return { code: 'UNKNOWN', status: 0 };
    const f: CallFailure = { code: value.code, status: value.status };
    if (typeof value.retryAfterSecs === 'number') f.retryAfterSecs = value.retryAfterSecs;
    const text = value[extra];
    if (typeof text === 'string') f[extra] = text;
    return f;
  };
}

export const socialFailure = moduleFailure(SocialCallError, 'inviteStatus');
export const gameNameFailure = moduleFailure(GameNameCallError, 'rule');

const PAY_CODE = /^[A-Z0-9_]{1,64}$/;
const PAY_DETAIL_COUNTS = ['usedCredits', 'capCredits', 'balanceCredits', 'priceCredits', 'open', 'max'] as const;

export function payFailure(value: unknown): CallFailure {
  if (value instanceof PayCallError) return value.failure;
  if (!isServiceRecord(value)) return { code: 'PAY_UNKNOWN', status: 0 };
  const f: CallFailure = { code: PAY_CODE.test(value.code) ? value.code : 'PAY_UNKNOWN', status: value.status };
  if (isCount(value.retryAfterSecs)) f.retryAfterSecs = value.retryAfterSecs;
  if (isRecord(value.details)) {
    const src = value.details;
    const details: PayFailureDetails = {};
    for (const k of PAY_DETAIL_COUNTS) if (isCount(src[k])) details[k] = src[k];
    if (typeof src.state === 'string' && (PAYMENT_STATES as readonly string[]).includes(src.state)) {
      details.state = src.state as PaymentState;
    }
    if (Object.keys(details).length > 0) f.details = details;
  }
  return f;
}
