import { call } from './call';
import { cmd, send, type CommandRow } from './declare';
import { ViewStore } from './viewStore';

export const downloadsViewStore = new ViewStore<unknown>(() => call('downloads_view'), true);

export const downloadsRows = {
  pause: cmd('downloads_pause', 'itemId'),
  resume: cmd('downloads_resume', 'itemId'),
  startNow: cmd('downloads_start_now', 'itemId'),
  move: cmd('downloads_move', 'itemId', 'index'),
  remove: cmd('downloads_remove', 'itemId'),
  cancel: cmd('downloads_cancel', 'itemId'),
  clearCompleted: cmd('downloads_clear_completed'),
} as const;

/** A queue change answers the new queue view, which the store takes in the order it was asked. */
async function mutate(row: CommandRow, ...values: unknown[]): Promise<unknown> {
  const seq = downloadsViewStore.nextSeq();
  const view = await send(row, ...values);
  downloadsViewStore.apply(seq, view);
  return view;
}

const r = downloadsRows;
export const downloadsApi = {
  pause: (itemId: string) => mutate(r.pause, itemId),
  resume: (itemId: string) => mutate(r.resume, itemId),
  startNow: (itemId: string) => mutate(r.startNow, itemId),
  move: (itemId: string, index: number) => mutate(r.move, itemId, Math.max(0, Math.floor(index))),
  remove: (itemId: string) => mutate(r.remove, itemId),
  cancel: (itemId: string) => mutate(r.cancel, itemId),
  clearCompleted: () => mutate(r.clearCompleted),
};
