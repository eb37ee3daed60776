import { noteAfterFailure, enabledGames, resumeStep, type PendingResume, type PlayNote, type PressKind } from './playModel';

/** The update view store as the controller reads it. */
export interface UpdateViewSource {
  readonly current: unknown;
  readonly appliedSeq: number;
  refresh(): void;
  subscribe(listener: () => void): () => void;
}

export interface PlayDeps {
  adapters(): Promise<unknown>;
  play(gameId: string): Promise<unknown>;
  update(gameId: string): Promise<unknown>;
  repair(): Promise<unknown>;
  view: UpdateViewSource;
  /** The in-game name guard; false stops the play before it is asked for. */
  guard?(gameId: string): Promise<boolean>;
}

export interface PlaySnapshot {
  enabled: ReadonlySet<string>;
  note: PlayNote | null;
  pending: PendingResume | null;
  /** Games with an update start or a repair in flight. */
  busy: ReadonlySet<string>;
}

/**
 * One place's play controller: the enabled games (read once), the last play message and the play
 * that an overlay update interrupted, which it presses again once the update has applied.
 */
export class PlayController {
  private state: PlaySnapshot = { enabled: new Set(), note: null, pending: null, busy: new Set() };
  private readonly listeners = new Set<() => void>();
  private live = false;
  private stopView: (() => void) | null = null;

  constructor(private readonly deps: PlayDeps) {}

  get snapshot(): PlaySnapshot {
    return this.state;
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** Reads the enabled games and follows the update view; answers the function that stops it. */
  start(): () => void {
    this.live = true;
    this.deps.adapters().then(
      (reply) => this.set({ enabled: enabledGames(reply) }),
      () => undefined,
    );
    this.stopView = this.deps.view.subscribe(() => this.check());
    return () => {
      this.live = false;
      this.stopView?.();
      this.stopView = null;
    };
  }

  async play(gameId: string, press: PressKind = 'player'): Promise<void> {
    this.set(press === 'player' ? { note: null, pending: null } : { note: null });
    if (this.deps.guard && !(await this.deps.guard(gameId))) return;
    try {
      await this.deps.play(gameId);
    } catch (failure) {
      this.failed(gameId, failure, press);
    }
  }

  async startUpdate(gameId: string): Promise<void> {
    this.set({ note: null, pending: null });
    await this.busyWhile(gameId, async () => {
      try {
        await this.deps.update(gameId);
      } catch (failure) {
        this.failed(gameId, failure, 'update');
      }
    });
  }

  async repair(gameId: string): Promise<void> {
    this.set({ note: { gameId, failure: null, repairing: true, updateMark: null, repair: false }, pending: null });
    await this.busyWhile(gameId, async () => {
      try {
        await this.deps.repair();
        this.deps.view.refresh();
      } catch (failure) {
        this.set({ note: { gameId, failure, repairing: false, updateMark: null, repair: false } });
      }
    });
  }

  private async busyWhile(gameId: string, work: () => Promise<void>): Promise<void> {
    this.set({ busy: new Set([...this.state.busy, gameId]) });
    try {
      await work();
    } finally {
      const busy = new Set(this.state.busy);
      busy.delete(gameId);
      this.set({ busy });
    }
  }

  private failed(gameId: string, failure: unknown, press: PressKind): void {
    const after = noteAfterFailure(gameId, failure, press, this.deps.view.appliedSeq);
    this.set(after.pending ? { note: after.note, pending: after.pending } : { note: after.note });
    if (after.rereadView) this.deps.view.refresh();
  }

  private check(): void {
    const step = resumeStep(this.state.note, this.state.pending, this.deps.view.current, this.deps.view.appliedSeq);
    if (step.kind === 'sawJob') this.set({ pending: { ...this.state.pending!, sawJob: true } });
    else if (step.kind === 'end') {
      this.set({ note: null, pending: null });
      if (step.replay) void this.play(step.replay, 'auto');
    }
  }

  private set(partial: Partial<PlaySnapshot>): void {
    if (!this.live) return;
    this.state = { ...this.state, ...partial };
    for (const l of [...this.listeners]) l();
    // A note or resume that changed may already be answered by the view shown now.
    if ('note' in partial && partial.note?.updateMark != null) this.check();
  }
}
