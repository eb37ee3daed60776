import { ControlsPage } from './ControlsPage';
import { SettingsPage } from './settings/SettingsPage';

/** The main window's content until the signed-in shell takes over: the settings page, or the controls page. */
export function App({ search = typeof location === 'undefined' ? '' : location.search }: { search?: string }) {
  const params = new URLSearchParams(search);
  if (params.has('qlm-controls')) return <ControlsPage dialogOpen={params.get('qlm-controls') === 'dialog'} />;
  return (
    <div className="page-area">
      <SettingsPage />
    </div>
  );
}
