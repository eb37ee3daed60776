import { ControlsPage } from './ControlsPage';
import { Root } from './Root';

/** The main window's content: the interface, or the controls page on request. */
export function App({ search = typeof location === 'undefined' ? '' : location.search }: { search?: string }) {
  const params = new URLSearchParams(search);
  if (params.has('qlm-controls')) return <ControlsPage dialogOpen={params.get('qlm-controls') === 'dialog'} />;
  return <Root />;
}
