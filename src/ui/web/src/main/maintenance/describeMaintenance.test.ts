import { describe, expect, it } from 'vitest';
import { translateIn } from '../../shared/i18n/translate';
import type { Locale } from '../../shared/i18n/languages';
import { blockedPlayText, describeMaintenance } from './describeMaintenance';
import { readMaintenanceAnswer, type MaintenanceRecord } from './maintenanceStore';

// 14:00 in São Paulo (UTC−3).
const NOW = new Date('2026-03-10T17:00:00Z');
const record = (over: Partial<MaintenanceRecord>): MaintenanceRecord => ({
  state: 'draining',
  playBlocked: true,
  startsAt: null,
  endsAt: null,
  expectedBackAt: null,
  reason: 'Server upgrade',
  ...over,
});
const describeIn = (r: MaintenanceRecord | null, locale: Locale = 'en') =>
  describeMaintenance(r, 'Gravewind', NOW, (k, p) => translateIn(locale, 'launcher', k, p), locale);

describe('the maintenance banner', () => {
  it.each([
    ['back later today', { expectedBackAt: '2026-03-10T20:30:00Z' }, 'blocked', 'Gravewind is under maintenance until 17:30 (Brasília time).'],
    // 01:30 in São Paulo on the next day, though still the 10th in UTC.
    ['back on another day', { expectedBackAt: '2026-03-11T04:30:00Z' }, 'blocked', 'Gravewind is under maintenance until Mar 11 at 01:30 (Brasília time).'],
    ['back time passed', { expectedBackAt: '2026-03-10T16:00:00Z' }, 'blocked', 'Gravewind is under maintenance. We will be back soon.'],
    ['back time unreadable', { expectedBackAt: 'soon' }, 'blocked', 'Gravewind is under maintenance. We will be back soon.'],
    ['scheduled today', { state: 'scheduled', playBlocked: false, startsAt: '2026-03-10T22:00:00Z' }, 'scheduled', 'Scheduled maintenance today at 19:00 (Brasília time).'],
    ['scheduled tomorrow', { state: 'scheduled', playBlocked: false, startsAt: '2026-03-11T13:00:00Z' }, 'scheduled', 'Scheduled maintenance on Mar 11 at 10:00 (Brasília time).'],
  ] as const)('%s', (_case, over, kind, text) => {
    expect(describeIn(record(over))).toEqual({ kind, text, reason: 'Reason: Server upgrade' });
  });

  it.each([
    ['no record', null],
    ['scheduled in the past', record({ state: 'scheduled', playBlocked: false, startsAt: '2026-03-10T16:00:00Z' })],
    ['draining without blocking play', record({ playBlocked: false })],
    ['none', record({ state: 'none', playBlocked: false })],
  ])('shows nothing for %s', (_case, r) => {
    expect(describeIn(r)).toBeNull();
    expect(blockedPlayText(r, 'Gravewind', NOW, (k) => k, 'en')).toBeNull();
  });

  it('shows the reason only in the languages the network writes it in', () => {
    expect(describeIn(record({}), 'pt-BR')?.reason).toBe('Motivo: Server upgrade');
    for (const locale of ['es', 'de', 'ru'] as const) expect(describeIn(record({}), locale)?.reason).toBeNull();
  });

  it('reads only a well-formed answer with status ok', () => {
    const maintenance = { state: 'draining', playBlocked: true, reason: 7, expectedBackAt: '2026-03-10T20:30:00Z' };
    expect(readMaintenanceAnswer({ status: 'ok', maintenance })).toEqual({
      state: 'draining',
      playBlocked: true,
      startsAt: null,
      endsAt: null,
      expectedBackAt: '2026-03-10T20:30:00Z',
      reason: null,
    });
    expect(readMaintenanceAnswer({ status: 'notServed' })).toBeNull();
    expect(readMaintenanceAnswer({ status: 'ok', maintenance: { ...maintenance, state: 'melting' } })).toBeNull();
    expect(readMaintenanceAnswer({ status: 'ok', maintenance: { ...maintenance, playBlocked: 'yes' } })).toBeNull();
  });
});
