import type { DownloadsView } from './downloadsRecords';

export type FooterModel =
  | { kind: 'idle' }
  | { kind: 'item'; key: string; index: number; count: number; percent: number }
  | { kind: 'done'; done: number; total: number };

const clampPercent = (n: number) => Math.min(100, Math.max(0, Math.round(n)));

/** The footer's line: the active item among this session's items, or what this session finished. */
export function footerModel(view: DownloadsView | null, sessionStart: number): FooterModel {
  if (!view) return { kind: 'idle' };
  const done = view.completed.filter((c) => c.completedAt >= sessionStart).length;
  const left = (view.active ? 1 : 0) + view.queue.length;
  const active = view.active;
  if (active) {
    const percent = clampPercent(active.state === 'installing' ? active.installPercent : active.downloadPercent);
    const key =
      active.state === 'paused'
        ? 'downloads.footer.paused'
        : active.state === 'installing'
          ? 'downloads.footer.installing'
          : 'downloads.footer.active';
    return { kind: 'item', key, index: done + 1, count: left + done, percent };
  }
  if (done > 0) return { kind: 'done', done, total: done + left };
  return { kind: 'idle' };
}
