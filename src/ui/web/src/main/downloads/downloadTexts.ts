import { GRAVEWIND } from '../../shared/catalog';
import { core_error_message } from '../../shared/errors/messages';
import type { Locale } from '../../shared/i18n/languages';
import { formatDate } from '../../shared/i18n/t';
import type { Params } from '../../shared/i18n/translate';
import { byteSizeText } from '../install/byteSize';
import type { CompletedEntry, DownloadItemView, ItemKind, ItemState } from './downloadsRecords';

export type T = (key: string, params?: Params) => string;

/** The catalog name of a game; an id the catalog does not know shows itself. */
export function gameName(gameId: string, t: T): string {
  return gameId === GRAVEWIND ? t('library.gameTitle') : gameId;
}

export function itemTitle(item: Pick<DownloadItemView, 'kind' | 'gameId'>, t: T): string {
  const name = gameName(item.gameId, t);
  if (item.kind === 'install') return t('downloads.item.install', { name });
  if (item.kind === 'repair') return t('downloads.item.repair', { name });
  return t('downloads.update.title', { name });
}

export const stateText = (state: ItemState, t: T): string => t(`downloads.state.${state}`);

/** Why an item waits: nothing while it moves, maintenance before the item's own reason. */
export function reasonLine(item: DownloadItemView, maintenanceBlocked: boolean, t: T, locale?: Locale): string | null {
  if (item.state === 'downloading' || item.state === 'installing') return null;
  if (maintenanceBlocked) return t('downloads.item.maintenance');
  return item.reason ? core_error_message(item.reason, locale) : null;
}

const two = (n: number) => String(n).padStart(2, '0');

/** Hours with two-digit minutes, minutes with two-digit seconds, or seconds. */
export function etaText(seconds: number, t: T): string {
  const s = Math.max(0, Math.round(seconds));
  const hours = Math.floor(s / 3600);
  const minutes = Math.floor((s % 3600) / 60);
  if (hours > 0) return t('downloads.eta.hours', { hours, minutes: two(minutes) });
  if (minutes > 0) return t('downloads.eta.minutes', { minutes, seconds: two(s % 60) });
  return t('downloads.eta.seconds', { seconds: s });
}

/** Only while bytes move; until the core knows the rate it says it is still calculating. */
export function timeLeft(item: DownloadItemView, t: T): string | null {
  if (item.state !== 'downloading') return null;
  if (item.etaSeconds === null) return t('downloads.eta.unknown');
  return t('downloads.eta', { time: etaText(item.etaSeconds, t) });
}

/** Bytes per second in the install panel's units (KB, MB, GB per second), so both screens count alike. */
export function rateText(bytesPerSecond: number, t: T, locale?: Locale): string {
  return t('downloads.graph.rate', { value: byteSizeText(Math.max(0, bytesPerSecond), locale) });
}

const sameDay = (a: Date, b: Date) =>
  a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();

const mediumDateTime = (d: Date, locale?: Locale) => formatDate(d, { dateStyle: 'medium', timeStyle: 'short' }, locale);

export function completedTime(completedAt: number, now: Date, t: T, locale?: Locale): string {
  const at = new Date(completedAt * 1000);
  const yesterday = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1);
  const time = formatDate(at, { hour: '2-digit', minute: '2-digit' }, locale);
  let when: string;
  if (sameDay(at, now)) when = t('downloads.completed.today', { time });
  else if (sameDay(at, yesterday)) when = t('downloads.completed.yesterday', { time });
  else when = mediumDateTime(at, locale);
  return t('downloads.completed.at', { when });
}

export const kindText = (kind: ItemKind, t: T): string => t(`downloads.kind.${kind}`);

export function channelText(channel: string | null, t: T): string | null {
  return channel === 'stable' || channel === 'beta' || channel === 'dev' ? t(`downloads.channel.${channel}`) : null;
}

export function completedTitle(entry: CompletedEntry, t: T): string {
  const params = { name: gameName(entry.gameId, t), kind: kindText(entry.kind, t) };
  const version = entry.version !== null && entry.version !== '' ? entry.version : null;
  const sequence = entry.sequence;
  if (version !== null && sequence !== null) return t('downloads.completed.entry', { ...params, version, sequence });
  if (sequence !== null) return t('downloads.completed.entrySequence', { ...params, sequence });
  if (version !== null) return t('downloads.completed.entryVersion', { ...params, version });
  return t('downloads.completed.entryPlain', params);
}

export interface CompletedDetails {
  rows: { label: string; value: string }[];
  files: string[];
  /** The larger of the recorded count and the listed paths. */
  count: number;
  note: string | null;
}

export function completedDetails(entry: CompletedEntry, t: T, locale?: Locale): CompletedDetails {
  const unknown = t('downloads.completed.detail.unknown');
  const rows = [
    { label: t('downloads.completed.detail.kind'), value: kindText(entry.kind, t) },
    { label: t('downloads.completed.detail.version'), value: entry.version || unknown },
    { label: t('downloads.completed.detail.sequence'), value: entry.sequence !== null ? String(entry.sequence) : unknown },
    { label: t('downloads.completed.detail.channel'), value: channelText(entry.channel, t) ?? unknown },
    { label: t('downloads.completed.detail.downloaded'), value: byteSizeText(entry.bytes, locale) },
    { label: t('downloads.completed.detail.finished'), value: mediumDateTime(new Date(entry.completedAt * 1000), locale) },
  ];
  const files = entry.files ?? [];
  const count = Math.max(entry.filesChanged ?? 0, files.length);
  let note: string | null = null;
  if (count > 0 && files.length === 0) note = t('downloads.completed.detail.filesNotKept');
  else if (files.length < count) note = t('downloads.completed.detail.filesMore', { count: count - files.length });
  return { rows, files, count, note };
}
