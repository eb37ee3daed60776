import { useI18n } from '../../shared/i18n/useI18n';
import { sessionMinutes, sessionStatus, type RecentSession } from './recentSessions';

function startText(startedAt: string, t: ReturnType<typeof useI18n>['t'], formatDate: ReturnType<typeof useI18n>['formatDate']): string {
  const start = new Date(startedAt);
  if (Number.isNaN(start.getTime())) return t('sessions.unknownTime');
  const time = formatDate(start, { hour: 'numeric', minute: '2-digit' });
  const day = (d: Date) => `${d.getFullYear()}-${d.getMonth()}-${d.getDate()}`;
  const today = new Date();
  const yesterday = new Date(today.getFullYear(), today.getMonth(), today.getDate() - 1);
  if (day(start) === day(today)) return t('sessions.today', { time });
  if (day(start) === day(yesterday)) return t('sessions.yesterday', { time });
  const date = formatDate(start, { month: 'short', day: 'numeric', ...(start.getFullYear() === today.getFullYear() ? {} : { year: 'numeric' }) });
  return t('sessions.dayTime', { date, time });
}

function durationText(minutes: number | null, t: ReturnType<typeof useI18n>['t']): string | null {
  if (minutes === null) return null;
  if (minutes < 1) return t('sessions.underMinute');
  if (minutes < 60) return t('sessions.minutes', { count: minutes });
  const hours = Math.floor(minutes / 60);
  const rest = minutes % 60;
  return rest === 0 ? t('sessions.hours', { count: hours }) : t('sessions.hoursMinutes', { hours, minutes: rest });
}

/** The account's recent game sessions, newest first; null while they load. */
export function RecentSessionsList({ sessions, gameRunning }: { sessions: readonly RecentSession[] | null; gameRunning: boolean }) {
  const { t, formatDate } = useI18n();
  return (
    <section className="kframe settings-panel sessions-panel" aria-label={t('home.sessions')}>
      <h3 className="section-title">{t('home.sessions')}</h3>
      {sessions === null ? (
        <div className="loader-bar" role="progressbar" aria-label={t('home.sessions')} />
      ) : sessions.length === 0 ? (
        <p className="section-desc">{t('home.sessions.empty')}</p>
      ) : (
        <ul className="session-rows">
          {sessions.map((s, i) => {
            const live = gameRunning && i === 0;
            const status = sessionStatus(s, live);
            const label = t(status.key, status.params);
            const duration = durationText(sessionMinutes(s, live), t);
            return (
              <li key={s.id} className="session-row">
                <span className={`session-dot tone-${status.tone}`} aria-hidden="true" />
                <span className="session-status">{s.channel && s.channel !== 'stable' ? `${label} · ${s.channel}` : label}</span>
                <span className="session-start muted">{startText(s.startedAt, t, formatDate)}</span>
                {duration && <span className="session-duration muted">{duration}</span>}
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
