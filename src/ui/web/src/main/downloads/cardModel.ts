import { core_error_message } from '../../shared/errors/messages';
import type { Locale } from '../../shared/i18n/languages';
import { byteSizeText } from '../install/byteSize';
import type { DownloadItemView } from './downloadsRecords';
import { itemTitle, stateText, type T } from './downloadTexts';

export interface CardModel {
  state: 'idle' | 'active' | 'done' | 'failed';
  title: string;
  text: string;
  percent: number;
  /** "{done} of {total}" while the size of the work is known. */
  sizes: string | null;
}

type Rec = Record<string, unknown>;
const asRecord = (v: unknown): Rec | null => (typeof v === 'object' && v !== null && !Array.isArray(v) ? (v as Rec) : null);
const num = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);
const clamp = (n: number) => Math.min(100, Math.max(0, Math.floor(n)));

const sizesText = (done: number, total: number, t: T, locale?: Locale): string | null =>
  total > 0 ? t('gameInstall.bytes', { done: byteSizeText(Math.min(Math.max(done, 0), total), locale), total: byteSizeText(total, locale) }) : null;

/**
 * The queue's running item (the base install or a repair), with the figures the footer and the
 * downloads page show, so every screen tells the same progress.
 */
function itemCard(item: DownloadItemView, t: T, locale?: Locale): CardModel {
  const percent = clamp(item.state === 'installing' ? item.installPercent : item.downloadPercent);
  return {
    state: 'active',
    title: itemTitle(item, t),
    text: `${stateText(item.state, t)} · ${t('downloads.percent', { percent })}`,
    percent,
    sizes: sizesText(item.doneBytes, item.totalBytes, t, locale),
  };
}

/**
 * The sidebar card: the game's overlay update from the game update view; while the update has
 * nothing running, the queue's running item instead of the idle texts.
 */
export function cardModel(updateView: unknown, name: string, t: T, locale?: Locale, active: DownloadItemView | null = null): CardModel {
  const view = asRecord(updateView);
  const idle: CardModel = active
    ? itemCard(active, t, locale)
    : { state: 'idle', title: t('downloads.card.idleTitle'), text: t('downloads.card.idleSub'), percent: 0, sizes: null };
  if (!view || view.enabled !== true) return idle;
  const title = t('downloads.update.title', { name });
  const job = asRecord(view.job);
  if (job) {
    if (job.phase === 'applying') {
      const percent = clamp(num(view.percent) ?? 100);
      return { state: 'active', title, text: t('downloads.update.applying', { percent }), percent, sizes: null };
    }
    const total = num(job.totalBytes) ?? 0;
    const done = num(job.doneBytes) ?? 0;
    if (total > 0) {
      const percent = clamp((done * 100) / total);
      return { state: 'active', title, text: t('downloads.update.downloading', { percent }), percent, sizes: sizesText(done, total, t, locale) };
    }
    return { state: 'active', title, text: t('downloads.update.preparing'), percent: 0, sizes: null };
  }
  if (view.button === 'updating') {
    const percent = clamp(num(view.percent) ?? 0);
    return { state: 'active', title, text: t('downloads.update.applying', { percent }), percent, sizes: null };
  }
  if (active) return idle;
  if (view.lastJob === 'applied') return { state: 'done', title, text: t('downloads.update.done'), percent: 100, sizes: null };
  if (view.lastJob === 'failed') {
    const paused = typeof view.paused === 'string' && view.paused !== '' ? core_error_message(view.paused) : null;
    return { state: 'failed', title, text: paused ?? t('downloads.update.failed'), percent: 0, sizes: null };
  }
  return idle;
}
