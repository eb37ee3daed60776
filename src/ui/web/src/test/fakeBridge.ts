import type { QlmBridge } from '../shared/bridge/bridge';

export interface Invocation {
  cmd: string;
  args: object | undefined;
}

type Answer = (args: object | undefined) => unknown;

/**
 * A stand-in for the core's bridge object: records every invocation and answers from a table of
 * handlers (a handler that throws makes the call reject with the thrown value).
 */
export class FakeBridge implements QlmBridge {
  label = 'main';
  /** The system the core says it runs on; none, as in an ordinary browser, unless a test sets it. */
  system: string | undefined = undefined;
  readonly calls: Invocation[] = [];
  private readonly answers = new Map<string, Answer>();
  private fallback: Answer | null = null;
  private readonly listeners = new Map<number, { event: string; handler: (p: unknown) => void }>();
  private nextId = 1;

  on(cmd: string, answer: Answer): this {
    this.answers.set(cmd, answer);
    return this;
  }

  /** Answers every command that has no handler of its own. */
  onAny(answer: Answer): this {
    this.fallback = answer;
    return this;
  }

  invoke(cmd: string, args?: object): Promise<unknown> {
    this.calls.push({ cmd, args });
    const answer = this.answers.get(cmd) ?? this.fallback;
    if (!answer) return Promise.reject(`Command ${cmd} not found`);
    try {
      return Promise.resolve(answer(args));
    } catch (e) {
      return Promise.reject(e);
    }
  }

  listen(event: string, handler: (payload: unknown) => void): Promise<number> {
    const id = this.nextId++;
    this.listeners.set(id, { event, handler });
    return Promise.resolve(id);
  }

  unlisten(id: number): void {
    this.listeners.delete(id);
  }

  emit(event: string, payload: unknown): void {
    for (const l of this.listeners.values()) if (l.event === event) l.handler(payload);
  }

  listenerCount(event: string): number {
    return [...this.listeners.values()].filter((l) => l.event === event).length;
  }

  install(): this {
    window.__QLM_BRIDGE__ = this;
    return this;
  }
}
