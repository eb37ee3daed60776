import { useCallback, useEffect, useRef, useState } from 'react';
import { flushSync } from 'react-dom';
import { firstRunFlag } from '../../shared/api';
import { BrandMark } from '../../shared/controls';
import { useI18n } from '../../shared/i18n/useI18n';
import { useCompactSidebar } from '../../shared/prefs/useCompactSidebar';
import { isHosted } from '../../shared/bridge/bridge';
import { prefersReducedMotion } from '../../shared/theme/pointerEffects';
import { DisplayNamePrompt } from '../account/DisplayNamePrompt';
import { DownloadCard } from '../downloads/DownloadCard';
import { DownloadsFooter } from '../downloads/DownloadsFooter';
import { installLead, InstallOpenerContext } from '../install/installLead';
import { useAuth } from '../auth/AuthProvider';
import { ErrorBoundary } from '../boundary/ErrorBoundary';
import { NoticeTagList } from '../notices/NoticeBanners';
import { NoticeBell, NoticeDock } from '../notices/NoticeBell';
import { useNotices } from '../notices/useNotices';
import { WalletPill } from '../wallet/WalletPill';
import type { SettingsSection } from '../settings/sectionStore';
import { InviteToasts } from '../social/InviteToasts';
import { SocialBadge } from '../social/SocialBadge';
import { featureOn, firstPage, resolveTarget, TITLE_KEYS, visibleEntries, type PageId } from './navigation';
import { NavIcon } from './NavIcons';
import { loadPage, PageContent, type NavigateFn } from './PageHost';
import { TopBarSlotContext, WalletOpenerContext } from './shellContext';


type ViewTransitionDoc = Document & { startViewTransition?: (update: () => void) => unknown };

function AccountChip({ current, onOpen }: { current: boolean; onOpen: () => void }) {
  const { t } = useI18n();
  const { account } = useAuth();
  const name = account?.displayName?.trim() || t('account.profile.fallbackName');
  const status = account ? t('shell.signedIn') : t('shell.checkAccount');
  return (
    <button
      type="button"
      className="account-chip"
      data-testid="profile-button"
      aria-label={t('shell.topbar.accountAria', { name, status })}
      title={t('shell.topbar.profileTip')}
      aria-current={current ? 'page' : undefined}
      onClick={onOpen}
    >
      <span className="avatar" aria-hidden="true">
        {name.charAt(0).toUpperCase()}
      </span>
      <span className="account-name truncate">{name}</span>
      <span className={`status-dot ${account ? 'online' : 'degraded'}`} aria-hidden="true" />
      <svg viewBox="0 0 24 24" width={14} height={14} fill="none" stroke="currentColor" strokeWidth={1.7} aria-hidden="true">
        <path d="m7 10 5 5 5-5" />
      </svg>
    </button>
  );
}

/** The signed-in frame: sidebar, top bar, the page host and the downloads footer. */
export function AppShell() {
  const { t } = useI18n();
  const compact = useCompactSidebar();
  const { tags } = useNotices();
  const { account } = useAuth();
  const [page, setPage] = useState<PageId>(() => firstPage(firstRunFlag.get()));
  const [section, setSection] = useState<SettingsSection>('general');
  // A first run opens the library once; the flag is spent by the shell that used it.
  useEffect(() => {
    if (firstRunFlag.get()) firstRunFlag.set(false);
  }, []);
  const [slot, setSlot] = useState<HTMLElement | null>(null);
  const main = useRef<HTMLElement>(null);
  const pageRef = useRef(page);
  pageRef.current = page;
  const [usesTransition, setUsesTransition] = useState(false);

  const onNavigate: NavigateFn = useCallback((target, section) => {
    const next = resolveTarget(target, section);
    if (next.section) setSection(next.section);
    if (next.page === pageRef.current) return;
    const apply = () => {
      pageRef.current = next.page;
      setPage(next.page);
    };
    const doc = document as ViewTransitionDoc;
    if (typeof doc.startViewTransition === 'function' && !prefersReducedMotion()) {
      setUsesTransition(true);
      // The old page stays in the picture until the new page's chunk has come.
      doc.startViewTransition(() =>
        loadPage(next.page).then(
          () => flushSync(apply),
          () => flushSync(apply),
        ),
      );
    } else {
      setUsesTransition(false);
      apply();
    }
    main.current?.scrollTo?.({ top: 0 });
  }, []);

  const openWallet = useCallback(() => onNavigate('wallet'), [onNavigate]);
  const openInstall = useCallback(() => {
    installLead.request();
    onNavigate('library');
  }, [onNavigate]);
  const openDownloads = useCallback(() => onNavigate(featureOn('downloads') ? 'downloads' : 'library'), [onNavigate]);
  const entries = visibleEntries();
  const titleKey = TITLE_KEYS[page];
  const navButton = (id: PageId) => {
    const label = t(`shell.nav.${id}`);
    return (
      <button
        key={id}
        type="button"
        className="nav-item"
        aria-current={id === page ? 'page' : undefined}
        data-tip={compact ? label : undefined}
        onClick={() => onNavigate(id)}
      >
        <NavIcon id={id} />
        <span className="nav-label">{label}</span>
        {id === 'friends' && <SocialBadge />}
      </button>
    );
  };

  return (
    <WalletOpenerContext.Provider value={openWallet}>
      <InstallOpenerContext.Provider value={openInstall}>
      <TopBarSlotContext.Provider value={slot}>
        <DisplayNamePrompt />
        <div className="shell" data-compact={compact ? 'true' : 'false'}>
          <aside className="sidebar">
            <div className="sidebar-brand" data-qlm-drag-region="true">
              {compact ? <BrandMark variant="mark" size={40} /> : <BrandMark variant="lockup" />}
              <span className="sr-only">{t('shell.brandName')}</span>
              {!compact && <NoticeTagList tags={tags} className="brand-tags" label={t('about.notice.tags')} />}
            </div>
            <nav className="nav-group" aria-label={t('shell.nav.aria')}>
              {entries.filter((e) => e.group === 'upper').map((e) => navButton(e.id))}
            </nav>
            <div className="sidebar-foot">
              <nav className="nav-group" aria-label={t('shell.nav.footAria')}>
                {entries.filter((e) => e.group === 'lower').map((e) => navButton(e.id))}
              </nav>
              {!compact && (
                <ErrorBoundary scope="sidebar" fallback="silent" resetKey={page}>
                  <DownloadCard onOpen={openDownloads} />
                </ErrorBoundary>
              )}
            </div>
          </aside>
          <div className="shell-body">
            <header className="topbar" data-qlm-drag-region="true" data-controls={isHosted() ? 'true' : undefined}>
              {titleKey && <h1 className={page === 'library' ? 'sr-only' : 'topbar-title'}>{t(titleKey)}</h1>}
              <div className="topbar-slot" ref={setSlot} />
              <div className="topbar-right">
                {featureOn('wallet') && account && (
                  <ErrorBoundary scope="shell" fallback="silent" resetKey={page}>
                    <WalletPill onOpen={openWallet} refreshKey={page} />
                  </ErrorBoundary>
                )}
                <NoticeBell />
                <span className="topbar-sep" aria-hidden="true" />
                <AccountChip current={page === 'account'} onOpen={() => onNavigate('account')} />
              </div>
            </header>
            <main className="main" ref={main} aria-label={t('shell.content')}>
              <NoticeDock />
              <div key={page} className={usesTransition ? 'page-host' : 'page-host page-enter'}>
                <ErrorBoundary scope={page}>
                  <PageContent page={page} onNavigate={onNavigate} section={section} onSection={setSection} />
                </ErrorBoundary>
              </div>
            </main>
            {/* The invite toasts report as the friends screen they belong to. */}
            <ErrorBoundary scope="friends" fallback="silent" resetKey={page}>
              <InviteToasts />
            </ErrorBoundary>
            <ErrorBoundary scope="footer" fallback="silent" resetKey={page}>
              <DownloadsFooter onOpen={openDownloads} />
            </ErrorBoundary>
          </div>
        </div>
      </TopBarSlotContext.Provider>
      </InstallOpenerContext.Provider>
    </WalletOpenerContext.Provider>
  );
}

