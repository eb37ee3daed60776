import type { ReactNode } from 'react';
import { BrandMark } from '../../shared/controls';
import { useI18n } from '../../shared/i18n/useI18n';
import { AnnouncementList, NoticeTagList } from '../notices/NoticeBanners';
import { useNotices } from '../notices/useNotices';

/** The sign-in page: brand backdrop, the brand block (mark, network name, tagline), then one card. */
export function AuthLayout({ children }: { children: ReactNode }) {
  const { t } = useI18n();
  return (
    <div className="auth-layout">
      <div className="auth-panel">
        <div className="auth-brand">
          <BrandMark variant="mark" size={44} />
          <div className="auth-brand-text">
            <p className="auth-brand-name">{t('shell.brandName')}</p>
            <p className="auth-tagline">{t('shell.brandTagline')}</p>
          </div>
        </div>
        {children}
      </div>
    </div>
  );
}

/** A sign-in card: the launcher notices first, then icon, tags, title, subtitle and body. */
export function AuthCard({
  className,
  icon,
  title,
  subtitle,
  children,
}: {
  className?: string;
  icon?: ReactNode;
  title: ReactNode;
  subtitle?: ReactNode;
  children?: ReactNode;
}) {
  const { t } = useI18n();
  const { announcements, tags } = useNotices();
  return (
    <section className={className ? `glass auth-card ${className}` : 'glass auth-card'}>
      <AnnouncementList announcements={announcements} className="auth-notices" />
      {icon}
      <NoticeTagList tags={tags} className="auth-tags" label={t('about.notice.tags')} />
      <h1 className="auth-title">{title}</h1>
      {subtitle ? <p className="auth-subtitle">{subtitle}</p> : null}
      {children}
    </section>
  );
}
