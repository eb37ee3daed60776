import { isCatalogGame } from '../catalog';
import type * as R from '../../generated/interface';
import { cmd, optional, send } from './declare';

/** A library entry as the core answers it, its words held to the ones the screens know. */
export type LibraryEntry = Omit<R.LibraryEntry, 'choice' | 'status'> & {
  choice?: 'new' | 'existing';
  status: 'linked' | 'unlinked';
};

export function normaliseEntry(v: unknown): LibraryEntry | null {
  if (typeof v !== 'object' || v === null || Array.isArray(v)) return null;
  const o = v as Record<string, unknown>;
  if (!isCatalogGame(o.gameId)) return null;
  const entry: LibraryEntry = {
    gameId: o.gameId,
    addedAt: typeof o.addedAt === 'string' ? o.addedAt : '',
    status: o.status === 'linked' ? 'linked' : 'unlinked',
  };
  if (o.choice === 'new' || o.choice === 'existing') entry.choice = o.choice;
  return entry;
}

export function normaliseEntries(v: unknown): LibraryEntry[] {
  if (!Array.isArray(v)) return [];
  return v.map(normaliseEntry).filter((e): e is LibraryEntry => e !== null);
}

export const libraryRows = {
  list: cmd('library_list'),
  add: cmd('library_add', 'gameId', optional('choice')),
  remove: cmd('library_remove', 'gameId'),
} as const;

export const libraryApi = {
  list: async () => normaliseEntries(await send(libraryRows.list)),
  add: async (gameId: string, choice?: 'new' | 'existing' | null) =>
    normaliseEntry(await send(libraryRows.add, gameId, choice)),
  remove: (gameId: string) => send(libraryRows.remove, gameId),
};

export type LibraryStatus = 'loading' | 'ready' | 'error';
export interface LibrarySnapshot {
  status: LibraryStatus;
  entries: readonly LibraryEntry[];
}

/** The signed-in account's library, loaded once per owner and changed only while the owner stays. */
export class LibraryStore {
  private owner: string | null = null;
  private status: LibraryStatus = 'loading';
  private entries: LibraryEntry[] = [];
  private pending: Promise<void> | null = null;
  private readonly listeners = new Set<() => void>();
  // Changes are numbered: a list read that began before a change is replayed with it on top, so a
  // game added while the read ran is not wiped out by the older answer.
  private changes = 0;
  private recent: Array<{ seq: number; apply: (entries: LibraryEntry[]) => LibraryEntry[] }> = [];

  subscribe(l: () => void): () => void {
    this.listeners.add(l);
    return () => this.listeners.delete(l);
  }

  private changed(): void {
    for (const l of [...this.listeners]) l();
  }

  snapshot(accountId: string): LibrarySnapshot {
    if (accountId !== this.owner) return { status: 'loading', entries: [] };
    return { status: this.status, entries: this.entries };
  }

  load(accountId: string): Promise<void> {
    if (this.pending && this.owner === accountId) return this.pending;
    if (this.owner !== accountId) {
      this.owner = accountId;
      this.status = 'loading';
      this.entries = [];
      this.changed();
    }
    const began = this.changes;
    const p = libraryApi.list().then(
      (entries) => {
        if (this.owner !== accountId) return;
        this.status = 'ready';
        this.entries = this.recent.filter((c) => c.seq > began).reduce((list, c) => c.apply(list), entries);
        this.changed();
      },
      () => {
        if (this.owner !== accountId) return;
        this.status = 'error';
        this.changed();
      },
    );
    const tracked = p.finally(() => {
      if (this.pending !== tracked) return;
      this.pending = null;
      this.recent = [];
    });
    this.pending = tracked;
    return tracked;
  }

  async add(accountId: string, gameId: string, choice?: 'new' | 'existing' | null): Promise<LibraryEntry | null> {
    const entry = await libraryApi.add(gameId, choice);
    if (entry && this.owner === accountId) this.change((list) => [...list.filter((e) => e.gameId !== entry.gameId), entry]);
    return entry;
  }

  async remove(accountId: string, gameId: string): Promise<void> {
    await libraryApi.remove(gameId);
    if (this.owner === accountId) this.change((list) => list.filter((e) => e.gameId !== gameId));
  }

  private change(apply: (entries: LibraryEntry[]) => LibraryEntry[]): void {
    this.changes += 1;
    if (this.pending) this.recent.push({ seq: this.changes, apply });
    this.entries = apply(this.entries);
    this.changed();
  }
}

export const libraryStore = new LibraryStore();
