import type { ReactNode } from 'react';
import { InfoIcon, WarningIcon } from '../../shared/controls/icons';
import { useI18n } from '../../shared/i18n/useI18n';
import type { Announcement, NoticeTag } from '../providers/NoticesProvider';
import { expandTime, systemTimeZone, type NoticeClock } from './timePhrase';

type Tone = 'info' | 'warning' | 'critical';
const toneOf = (tone: unknown): Tone => (tone === 'warning' || tone === 'critical' ? tone : 'info');

export function NoticeBanner({ tone, children, notice, action }: { tone: unknown; children: ReactNode; notice?: string; action?: ReactNode }) {
  const t = toneOf(tone);
  return (
    <div className={`notice-banner notice-${t}`} data-tone={t} data-notice={notice} role={t === 'critical' ? 'alert' : 'status'}>
      <span className="notice-icon">{t === 'info' ? <InfoIcon width={16} height={16} /> : <WarningIcon width={16} height={16} />}</span>
      <div className="notice-text">
        {children}
        {action}
      </div>
    </div>
  );
}

export function AnnouncementList({
  announcements,
  className,
  clock,
}: {
  announcements: readonly Announcement[];
  className?: string;
  clock?: Partial<NoticeClock>;
}) {
  const { t, locale } = useI18n();
  if (announcements.length === 0) return null;
  const full: NoticeClock = {
    now: clock?.now ?? new Date(),
    locale: clock?.locale ?? locale,
    timeZone: clock && 'timeZone' in clock ? (clock.timeZone ?? null) : systemTimeZone(),
    localTimeLabel: t('about.notice.localTime'),
  };
  return (
    <div className={className ? `notice-stack ${className}` : 'notice-stack'}>
      {announcements.map((a, i) => (
        <NoticeBanner key={`${i}:${a.id}`} tone={a.tone}>
          {expandTime(a.text, a.eventAt, full)}
        </NoticeBanner>
      ))}
    </div>
  );
}

const TAG_CLASS: Record<string, string> = { info: 'accent', warning: 'warn', danger: 'bad', success: 'good' };

export function NoticeTagList({ tags, className, label }: { tags: readonly NoticeTag[]; className?: string; label: string }) {
  if (tags.length === 0) return null;
  return (
    <ul className={className ? `notice-tags ${className}` : 'notice-tags'} aria-label={label}>
      {tags.map((tag, i) => (
        <li key={`${i}:${tag.id}`} className={`chip notice-tag ${TAG_CLASS[tag.tone] ?? 'accent'}`}>
          {tag.text}
        </li>
      ))}
    </ul>
  );
}
