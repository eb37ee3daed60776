import { createContext, useContext, useEffect, useState, type ReactNode } from 'react';
import { launcherNotices } from '../../shared/api';
import { isAnnouncement, isNoticeTag } from '../../shared/api/checks/noticeChecks';
import { startPolling } from '../../shared/polling';

export interface Announcement {
  id: string;
  tone: string;
  text: string;
  eventAt?: string | null;
}
export interface NoticeTag {
  id: string;
  tone: string;
  text: string;
}
export interface LauncherNotices {
  announcements: Announcement[];
  tags: NoticeTag[];
}

export const NOTICES_POLL_MS = 300_000;
export const EMPTY_NOTICES: LauncherNotices = { announcements: [], tags: [] };

/**
 * A reply that is not an object, or a member that is not a list, counts as empty; a notice whose
 * fields are malformed is dropped, so no screen ever has to draw it.
 */
export function normaliseNotices(reply: unknown): LauncherNotices {
  const o = typeof reply === 'object' && reply !== null && !Array.isArray(reply) ? (reply as Record<string, unknown>) : {};
  return {
    announcements: Array.isArray(o.announcements) ? (o.announcements.filter(isAnnouncement) as Announcement[]) : [],
    tags: Array.isArray(o.tags) ? (o.tags.filter(isNoticeTag) as NoticeTag[]) : [],
  };
}

const NoticesContext = createContext<LauncherNotices>(EMPTY_NOTICES);

export function NoticesProvider({ children }: { children: ReactNode }) {
  const [notices, setNotices] = useState<LauncherNotices>(EMPTY_NOTICES);
  useEffect(() => {
    let live = true;
    let inFlight = false;
    let lastText = JSON.stringify(EMPTY_NOTICES);
    const fetchNow = () => {
      if (inFlight) return;
      inFlight = true;
      launcherNotices().then(
        (reply) => {
          inFlight = false;
          if (!live) return;
          const next = normaliseNotices(reply);
          const text = JSON.stringify(next);
          // Unchanged replies must not redraw every consumer.
          if (text === lastText) return;
          lastText = text;
          setNotices(next);
        },
        () => {
          inFlight = false;
        },
      );
    };
    const stopPolling = startPolling(fetchNow, NOTICES_POLL_MS);
    window.addEventListener('focus', fetchNow);
    return () => {
      live = false;
      stopPolling();
      window.removeEventListener('focus', fetchNow);
    };
  }, []);
  return <NoticesContext.Provider value={notices}>{children}</NoticesContext.Provider>;
}

/** The launcher notices as they arrived, before the official-network filter. */
export function useRawNotices(): LauncherNotices {
  return useContext(NoticesContext);
}
