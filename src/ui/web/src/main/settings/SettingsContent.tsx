import { AccountSettingsSection, PrivacySettingsSection } from '../account/AccountSettings';
import { DownloadSettings } from '../downloads/DownloadSettings';
import { GameUpdateSettings } from '../play/GameUpdateSettings';
import { InstallFolderCard } from '../servers/InstallFolderCard';
import { ServiceStatusCard } from '../servers/ServiceStatusCard';
import type { NavigateFn } from '../shell/PageHost';
import { LauncherAutoUpdateCard } from '../updates/LauncherAutoUpdateCard';
import { AboutPanel } from './AboutPanel';
import type { SettingsSection } from './sectionStore';
import { SettingsPage } from './SettingsPage';

/** The settings page with the body of each of its sections. */
export function SettingsContent({
  onNavigate,
  section,
  onSection,
}: {
  onNavigate: NavigateFn;
  section: SettingsSection;
  onSection: (section: SettingsSection) => void;
}) {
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
