// Expands the "{time}" placeholder of an announcement: the universal time, and the player's own
// time when their zone is known and not UTC.

export interface NoticeClock {
  now: Date;
  locale: string;
  timeZone: string | null;
  localTimeLabel: string;
}

const PLACEHOLDER = '{time}';

function hhmm(date: Date, timeZone: string): string {
  const parts = new Intl.DateTimeFormat('en-GB', { hour: '2-digit', minute: '2-digit', hourCycle: 'h23', timeZone }).formatToParts(date);
  const hour = parts.find((p) => p.type === 'hour')?.value ?? '00';
  const minute = parts.find((p) => p.type === 'minute')?.value ?? '00';
  return `${hour}:${minute}`;
}

function calendarDay(date: Date, timeZone: string): string {
  return new Intl.DateTimeFormat('en-CA', { year: 'numeric', month: '2-digit', day: '2-digit', timeZone }).format(date);
}

function dayLabel(date: Date, locale: string, timeZone: string): string {
  return new Intl.DateTimeFormat(locale, { weekday: 'short', day: 'numeric', month: 'short', timeZone }).format(date);
}

function zoneName(date: Date, locale: string, timeZone: string): string {
  const read = (l: string) =>
    new Intl.DateTimeFormat(l, { timeZoneName: 'short', timeZone }).formatToParts(date).find((p) => p.type === 'timeZoneName')?.value ?? '';
  const own = read(locale);
  const offsetForm = (n: string) => n === '' || /^(GMT|UTC)[+-]/.test(n);
  if (!offsetForm(own)) return own;
  for (const fallback of ['en-IN', 'en-US']) {
    const name = read(fallback);
    if (!offsetForm(name)) return name;
  }
  return own;
}

const isUtc = (zone: string) => /^(UTC|Etc\/UTC|Etc\/GMT|GMT|Etc\/Universal|Universal|Etc\/Zulu|Zulu)$/i.test(zone);

/** The phrase "{time}" stands for, or null when there is none. */
export function timePhrase(eventAt: string | null | undefined, clock: NoticeClock): string | null {
  if (!eventAt) return null;
  const event = new Date(eventAt);
  if (Number.isNaN(event.getTime()) || Number.isNaN(clock.now.getTime())) return null;
  const universal = `${hhmm(event, 'UTC')} UTC`;
  const zone = clock.timeZone;
  if (!zone) return universal;
  try {
    const sameDay = calendarDay(event, zone) === calendarDay(clock.now, zone);
    if (isUtc(zone)) return sameDay ? universal : `${dayLabel(event, clock.locale, 'UTC')}, ${universal}`;
    const local = `${hhmm(event, zone)} ${zoneName(event, clock.locale, zone)}`;
    const localForm = sameDay ? local : `${dayLabel(event, clock.locale, zone)}, ${local}`;
    return `${universal} · ${localForm} ${clock.localTimeLabel}`;
  } catch {
    return universal;
  }
}

/** An announcement's text with "{time}" expanded, or removed with its lead-in word. */
export function expandTime(text: string, eventAt: string | null | undefined, clock: NoticeClock): string {
  if (!text.includes(PLACEHOLDER)) return text;
  const phrase = timePhrase(eventAt, clock);
  if (phrase !== null) return text.split(PLACEHOLDER).join(phrase);
  return text
    .replace(/\s+(?:at|on|from|until|by)\s*\{time\}/gi, '')
    .split(PLACEHOLDER)
    .join('')
    .replace(/\s{2,}/g, ' ')
    .replace(/\s+([.,;:!?])/g, '$1')
    .trim();
}

/** The system time zone as the web view reports it, or null. */
export function systemTimeZone(): string | null {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone || null;
  } catch {
    return null;
  }
}
