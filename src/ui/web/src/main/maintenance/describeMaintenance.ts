import type { Locale } from '../../shared/i18n/languages';
import type { Params } from '../../shared/i18n/translate';
import type { MaintenanceRecord } from './maintenanceStore';

/** Maintenance times are the network's own: shown in Brasília time wherever the player is. */
export const MAINTENANCE_ZONE = 'America/Sao_Paulo';

export interface MaintenanceModel {
  kind: 'blocked' | 'scheduled';
  text: string;
  reason: string | null;
}

type T = (key: string, params?: Params) => string;

const readDate = (v: string | null): Date | null => {
  if (!v) return null;
  const d = new Date(v);
  return Number.isNaN(d.getTime()) ? null : d;
};

function day(d: Date): string {
  return new Intl.DateTimeFormat('en-CA', { year: 'numeric', month: '2-digit', day: '2-digit', timeZone: MAINTENANCE_ZONE }).format(d);
}

function time(d: Date): string {
  return new Intl.DateTimeFormat('en-GB', { hour: '2-digit', minute: '2-digit', hourCycle: 'h23', timeZone: MAINTENANCE_ZONE }).format(d);
}

function date(d: Date, locale: Locale): string {
  return new Intl.DateTimeFormat(locale, { day: 'numeric', month: 'short', timeZone: MAINTENANCE_ZONE }).format(d);
}

/** The banner of a maintenance record at `now`, or null when there is nothing to show. */
export function describeMaintenance(
  record: MaintenanceRecord | null | undefined,
  name: string,
  now: Date,
  t: T,
  locale: Locale,
): MaintenanceModel | null {
  if (!record) return null;
  const reason = record.reason && (locale === 'pt-BR' || locale === 'en') ? t('game.maintenance.reason', { reason: record.reason }) : null;
  const zone = t('game.maintenance.zone');
  if (record.playBlocked) {
    const back = readDate(record.expectedBackAt);
    if (!back || back.getTime() <= now.getTime()) return { kind: 'blocked', text: t('game.maintenance.soon', { name }), reason };
    const text =
      day(back) === day(now)
        ? t('game.maintenance.until', { name, time: time(back), zone })
        : t('game.maintenance.untilOn', { name, date: date(back, locale), time: time(back), zone });
    return { kind: 'blocked', text, reason };
  }
  if (record.state === 'scheduled') {
    const starts = readDate(record.startsAt);
    if (!starts || starts.getTime() <= now.getTime()) return null;
    const text =
      day(starts) === day(now)
        ? t('game.maintenance.scheduledToday', { time: time(starts), zone })
        : t('game.maintenance.scheduledOn', { date: date(starts, locale), time: time(starts), zone });
    return { kind: 'scheduled', text, reason };
  }
  return null;
}

/** The reason a Play button is disabled while play is blocked, else null. */
export function blockedPlayText(record: MaintenanceRecord | null | undefined, name: string, now: Date, t: T, locale: Locale): string | null {
  if (!record?.playBlocked) return null;
  return describeMaintenance(record, name, now, t, locale)?.text ?? null;
}
