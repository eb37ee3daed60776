import { core_error_message } from '../../shared/errors/messages';
import type { T } from './downloadTexts';

export interface CardModel {
  state: 'idle' | 'active' | 'done' | 'failed';
  title: string;
  text: string;
  percent: number;
}

type Rec = Record<string, unknown>;
const asRecord = (v: unknown): Rec | null => (typeof v === 'object' && v !== null && !Array.isArray(v) ? (v as Rec) : null);
const num = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);
const clamp = (n: number) => Math.min(100, Math.max(0, Math.floor(n)));

/** The sidebar card of the game's overlay update, from the game update view (not the queue). */
export function cardModel(updateView: unknown, name: string, t: T): CardModel {
  const view = asRecord(updateView);
  const idle: CardModel = { state: 'idle', title: t('downloads.card.idleTitle'), text: t('downloads.card.idleSub'), percent: 0 };
  if (!view || view.enabled !== true) return idle;
  const title = t('downloads.update.title', { name });
  const job = asRecord(view.job);
  if (job) {
    if (job.phase === 'applying') {
      const percent = clamp(num(view.percent) ?? 100);
      return { state: 'active', title, text: t('downloads.update.applying', { percent }), percent };
    }
    const total = num(job.totalBytes) ?? 0;
    if (total > 0) {
      const percent = clamp(((num(job.doneBytes) ?? 0) * 100) / total);
      return { state: 'active', title, text: t('downloads.update.downloading', { percent }), percent };
    }
    return { state: 'active', title, text: t('downloads.update.preparing'), percent: 0 };
  }
  if (view.button === 'updating') {
    const percent = clamp(num(view.percent) ?? 0);
    return { state: 'active', title, text: t('downloads.update.applying', { percent }), percent };
  }
  if (view.lastJob === 'applied') return { state: 'done', title, text: t('downloads.update.done'), percent: 100 };
  if (view.lastJob === 'failed') {
    const paused = typeof view.paused === 'string' && view.paused !== '' ? core_error_message(view.paused) : null;
    return { state: 'failed', title, text: paused ?? t('downloads.update.failed'), percent: 0 };
  }
  return idle;
}
