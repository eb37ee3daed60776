import { useI18n } from '../../shared/i18n/useI18n';
import { AccountPage } from '../account/AccountPage';
import { AccountSettingsSection, PrivacySettingsSection } from '../account/AccountSettings';
import { DownloadSettings } from '../downloads/DownloadSettings';
import { DownloadsPage } from '../downloads/DownloadsPage';
import { LibraryPage } from '../library/LibraryPage';
import { GameUpdateSettings } from '../play/GameUpdateSettings';
import { InstallFolderCard } from '../servers/InstallFolderCard';
import { ServiceStatusCard } from '../servers/ServiceStatusCard';
import { AboutPanel } from '../settings/AboutPanel';
import { SettingsPage } from '../settings/SettingsPage';
import { StorePage } from '../store/StorePage';
import { FriendsScreen } from '../social/FriendsScreen';
import type { SettingsSection } from '../settings/sectionStore';
import { LauncherAutoUpdateCard } from '../updates/LauncherAutoUpdateCard';
import { WalletPage } from '../wallet/WalletPage';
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

/** The page of the current id; each page change mounts it afresh. */
export function PageContent({ page, onNavigate, section, onSection }: PageProps) {
  if (page === 'account') return <AccountPage onNavigate={onNavigate} />;
  if (page === 'library') return <LibraryPage onNavigate={onNavigate} />;
  if (page === 'store') return <StorePage onNavigate={onNavigate} />;
  if (page === 'friends') return <FriendsScreen />;
  if (page === 'wallet') return <WalletPage />;
  if (page === 'settings') {
    const bodies = {
      account: <AccountSettingsSection onNavigate={onNavigate} />,
      privacy: <PrivacySettingsSection />,
      download: (
        <>
          <DownloadSettings />
          <InstallFolderCard />
          <GameUpdateSettings />
          <LauncherAutoUpdateCard />
        </>
      ),
      about: (
        <>
          <AboutPanel />
          <ServiceStatusCard />
        </>
      ),
    };
    return <SettingsPage section={section} onSection={onSection} bodies={bodies} />;
  }
  if (page === 'downloads') return <DownloadsPage onNavigate={onNavigate} />;
  return <AchievementsPlaceholder />;
}
