import { gameNameApi, type CallFailure } from '../../shared/api';
import { gameNameFailure } from '../../shared/api/callFailure';

export const CHECK_DELAY_MS = 400;

export type AvailabilityHint =
  | { kind: 'checking' }
  | { kind: 'free' }
  | { kind: 'taken'; reason: 'NAME_TAKEN' | 'NAME_INVALID' | 'NAME_RESERVED' }
  | { kind: 'failed' };

/**
 * Checks the availability of the name being typed: 400 ms after the last edit, one check in
 * flight at a time, answers shown only for the value still typed, and a pause after the service
 * says too many requests came.
 */
export class AvailabilityChecker {
  private value = '';
  private editedAt = 0;
  private timer: ReturnType<typeof setTimeout> | null = null;
  private inFlight = false;
  private due = false;
  private pausedUntil = 0;
  private stopped = false;

  constructor(
    private readonly gameId: string,
    private readonly hasLocalProblem: (value: string) => boolean,
    private readonly show: (hint: AvailabilityHint | null) => void,
    private readonly check: (gameId: string, name: string) => Promise<unknown> = gameNameApi.availability,
  ) {}

  edit(value: string): void {
    if (this.stopped) return;
    this.value = value;
    this.editedAt = Date.now();
    this.show(null);
    this.cancelTimer();
    if (value !== '' && !this.hasLocalProblem(value)) this.schedule(CHECK_DELAY_MS);
  }

  stop(): void {
    this.stopped = true;
    this.cancelTimer();
  }

  private cancelTimer(): void {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
  }

  private schedule(delay: number): void {
    const at = Math.max(Date.now() + delay, this.pausedUntil);
    this.timer = setTimeout(() => {
      this.timer = null;
      this.fire();
    }, Math.max(0, at - Date.now()));
  }

  private fire(): void {
    if (this.stopped) return;
    if (this.inFlight) {
      this.due = true;
      return;
    }
    const value = this.value;
    if (value === '' || this.hasLocalProblem(value)) return;
    this.show({ kind: 'checking' });
    this.inFlight = true;
    this.check(this.gameId, value).then(
      (reply) => {
        const r = reply as { available: boolean; reason?: 'NAME_TAKEN' | 'NAME_INVALID' | 'NAME_RESERVED' };
        this.finish(value, r.available ? { kind: 'free' } : { kind: 'taken', reason: r.reason ?? 'NAME_INVALID' });
      },
      (e: unknown) => {
        const failure: CallFailure = gameNameFailure(e);
        if (failure.code === 'RATE_LIMITED') this.pausedUntil = Date.now() + (failure.retryAfterSecs ?? 60) * 1000;
        this.finish(value, { kind: 'failed' });
      },
    );
  }

  private finish(checked: string, hint: AvailabilityHint): void {
    this.inFlight = false;
    this.due = false;
    if (this.stopped) return;
    if (checked === this.value) this.show(hint);
    else if (!this.timer) {
      const since = Date.now() - this.editedAt;
      this.schedule(Math.max(0, CHECK_DELAY_MS - since));
    }
  }
}
