import { useI18n } from '../../shared/i18n/useI18n';
import type { SettingsSection } from '../settings/sectionStore';
import { ChunkSlot, chunk, type Chunk } from './chunkSlot';
import type { PageId } from './navigation';

export type NavigateFn = (page: string, section?: SettingsSection) => void;

// The achievements page: nothing of the launcher gives it content yet.
function AchievementsPlaceholder() {
  const { t } = useI18n();
  return (
    <div className="subpage page-placeholder" data-page="achievements">
      <section className="kframe settings-panel">
        <h2 className="section-title">{t('shell.nav.achievements')}</h2>
        <p className="section-desc">{t('shell.page.soon')}</p>
      </section>
    </div>
  );
}

export interface PageProps {
  page: PageId;
  onNavigate: NavigateFn;
  section: SettingsSection;
  onSection: (section: SettingsSection) => void;
}

// Each page is a chunk of its own, fetched the first time it is opened: the window that only
// ever shows the store holds neither the code nor the styles of the other pages.
const PAGES: Readonly<Record<PageId, Chunk<PageProps>>> = {
  account: chunk(() => import('../account/AccountPage').then((m) => (p: PageProps) => <m.AccountPage onNavigate={p.onNavigate} />)),
  library: chunk(() => import('../library/LibraryPage').then((m) => (p: PageProps) => <m.LibraryPage onNavigate={p.onNavigate} />)),
  store: chunk(() => import('../store/StorePage').then((m) => (p: PageProps) => <m.StorePage onNavigate={p.onNavigate} />)),
  friends: chunk(() => import('../social/FriendsScreen').then((m) => () => <m.FriendsScreen />)),
  wallet: chunk(() => import('../wallet/WalletPage').then((m) => () => <m.WalletPage />)),
  settings: chunk(() => import('../settings/SettingsContent').then((m) => m.SettingsContent)),
  downloads: chunk(() => import('../downloads/DownloadsPage').then((m) => (p: PageProps) => <m.DownloadsPage onNavigate={p.onNavigate} />)),
  achievements: chunk(() => Promise.resolve(AchievementsPlaceholder)),
};

/** Loads a page's chunk; the shell waits for it before a page change it animates. */
export const loadPage = (page: PageId) => PAGES[page].load();

/** Every page's chunk (the tests, which open pages at once). */
export const loadAllPages = () => Promise.all(Object.values(PAGES).map((p) => p.load()));

/** The page of the current id; each page change mounts it afresh. */
export function PageContent(props: PageProps) {
  return <ChunkSlot key={props.page} of={PAGES[props.page]} props={props} />;
}
