import { useI18n } from '../../shared/i18n/useI18n';
import { AnnouncementList, NoticeTagList } from '../notices/NoticeBanners';
import { readNotices } from './moduleContent';
import type { ModuleReadState } from './useModuleRead';

/** The game's own notices: drawn only from a good answer that holds something. */
export function GameNoticesSection({ state }: { state: ModuleReadState }) {
  const { t } = useI18n();
  if (state.phase !== 'ready' || state.answer.status !== 'ok') return null;
  const notices = readNotices(state.answer.content);
  if (!notices || (notices.announcements.length === 0 && notices.tags.length === 0)) return null;
  return (
    <section className="game-notices" aria-label={t('module.notices.aria')}>
      <AnnouncementList announcements={notices.announcements} />
      <NoticeTagList tags={notices.tags} label={t('about.notice.tags')} />
    </section>
  );
}
