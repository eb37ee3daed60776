import { useEffect, useId, useRef, useState } from 'react';
import { useI18n } from '../../shared/i18n/useI18n';
import { useServers, type OfficialPlay, type ServerEntry } from '../providers/ServersProvider';
import { useRealmPrompt, type RealmNotice } from '../servers/RealmPromptProvider';
import { AnnouncementList, NoticeBanner } from './NoticeBanners';
import { useNotices } from './useNotices';

export const OFFICIAL_MESSAGE_CUT = 300;

export interface LocalNotice {
  id: 'realm' | 'local' | 'official';
  tone: 'info' | 'warning' | 'critical';
  title?: string;
  text: string;
  action?: { label: string; run: () => void };
  dismiss?: () => void;
}

/** The notices the bell derives from the server state, in their order. */
export function localNotices(
  selected: ServerEntry | null,
  officialPlay: OfficialPlay | null,
  t: (key: string) => string,
  officialFallback: string,
  openWarning: (id: string) => void,
  realm: { notice: RealmNotice | null; dismiss: () => void } = { notice: null, dismiss: () => undefined },
): LocalNotice[] {
  const out: LocalNotice[] = [];
  if (realm.notice) {
    out.push({
      id: 'realm',
      tone: realm.notice.reason === 'HOST_OFFLINE' ? 'info' : 'critical',
      title: realm.notice.realm ?? undefined,
      text: realm.notice.message,
      dismiss: realm.dismiss,
    });
  }
  if (selected?.kind === 'local') {
    out.push({
      id: 'local',
      tone: 'critical',
      text: t('home.localWarning'),
      action: { label: t('servers.local.badgeTip'), run: () => openWarning(selected.id) },
    });
  }
  if ((!selected || selected.kind === 'official') && officialPlay && officialPlay.available === false) {
    const message = typeof officialPlay.message === 'string' ? officialPlay.message.trim().slice(0, OFFICIAL_MESSAGE_CUT) : '';
    out.push({ id: 'official', tone: 'warning', text: message || officialFallback });
  }
  return out;
}

function BellIcon() {
  return (
    <svg viewBox="0 0 24 24" width={18} height={18} fill="none" stroke="currentColor" strokeWidth={1.7} strokeLinecap="round" aria-hidden="true">
      <path d="M6 16V11a6 6 0 0 1 12 0v5l1.5 2h-15L6 16Z" />
      <path d="M10 20a2 2 0 0 0 4 0" />
    </svg>
  );
}

export function NoticeBell() {
  const { t } = useI18n();
  const { selected, officialPlay, openWarning } = useServers();
  const { notice: realmNotice, dismissNotice } = useRealmPrompt();
  const { announcements } = useNotices();
  const [open, setOpen] = useState(false);
  const wrap = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const popId = useId();
  const local = localNotices(selected, officialPlay, t, t('error.servers.officialUnavailable'), openWarning, {
    notice: realmNotice,
    dismiss: dismissNotice,
  });
  const count = announcements.length + local.length;

  useEffect(() => {
    if (!open) return;
    const onDown = (e: PointerEvent) => {
      if (wrap.current && e.target instanceof Node && !wrap.current.contains(e.target)) setOpen(false);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      setOpen(false);
      button.current?.focus();
    };
    document.addEventListener('pointerdown', onDown);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('pointerdown', onDown);
      document.removeEventListener('keydown', onKey);
    };
  }, [open]);

  return (
    <div className="bell-wrap" ref={wrap}>
      <button
        ref={button}
        type="button"
        className="topbar-icon"
        aria-expanded={open}
        aria-controls={open ? popId : undefined}
        aria-label={t('shell.bell.aria', { count })}
        onClick={() => setOpen((o) => !o)}
      >
        <BellIcon />
        {count > 0 && <span className="bell-dot" />}
      </button>
      {open && (
        <div id={popId} className="glass glass-strong bell-pop" role="dialog" aria-label={t('shell.bell.title')}>
          <h3 className="bell-title">{t('shell.bell.title')}</h3>
          {local.map((n) => (
            <NoticeBanner
              key={n.id}
              tone={n.tone}
              notice={n.id}
              action={
                <>
                  {n.action && (
                    <button type="button" className="link-button notice-action" onClick={n.action.run}>
                      {n.action.label}
                    </button>
                  )}
                  {n.dismiss && (
                    <button type="button" className="link-button notice-action" onClick={n.dismiss}>
                      {t('about.banner.dismiss')}
                    </button>
                  )}
                </>
              }
            >
              {n.title && <strong className="notice-title">{n.title}</strong>}
              <span>{n.text}</span>
            </NoticeBanner>
          ))}
          <AnnouncementList announcements={announcements} />
          {count === 0 && <p className="section-desc">{t('shell.bell.empty')}</p>}
        </div>
      )}
    </div>
  );
}

export function NoticeDock() {
  const { announcements } = useNotices();
  if (announcements.length === 0) return null;
  return (
    <div className="notice-dock">
      <AnnouncementList announcements={announcements} />
    </div>
  );
}
