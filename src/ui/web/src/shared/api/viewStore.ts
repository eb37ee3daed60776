type Listener = () => void;

/**
 * The latest view of a core record, refreshed with at most one call in flight and at most one
 * queued behind it. Replies carry the sequence number of their request, so a late reply never
 * overwrites a newer one.
 */
export class ViewStore<V> {
  private view: V | null = null;
  private loadedFlag = false;
  private issued = 0;
  private applied = 0;
  private inFlight = false;
  private wantedAgain = false;
  private readonly listeners = new Set<Listener>();

  constructor(
    private readonly fetch: () => Promise<unknown>,
    /** Downloads accept a reply as new as the last one; the update view only a newer one. */
    private readonly acceptEqual: boolean,
  ) {}

  get current(): V | null {
    return this.view;
  }
  get loaded(): boolean {
    return this.loadedFlag;
  }
  get appliedSeq(): number {
    return this.applied;
  }

  subscribe(listener: Listener): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  nextSeq(): number {
    return ++this.issued;
  }

  apply(seq: number, reply: unknown): void {
    if (this.acceptEqual ? seq < this.applied : seq <= this.applied) return;
    this.view = (reply === undefined ? null : reply) as V | null;
    this.loadedFlag = true;
    this.applied = seq;
    for (const l of [...this.listeners]) l();
  }

  refresh(): void {
    if (this.inFlight) {
      this.wantedAgain = true;
      return;
    }
    this.inFlight = true;
    this.wantedAgain = false;
    const seq = this.nextSeq();
    this.fetch()
      .then(
        (reply) => this.apply(seq, reply),
        () => {
          /* the current view stays */
        },
      )
      .finally(() => {
        this.inFlight = false;
        if (this.wantedAgain) this.refresh();
      });
  }
}
