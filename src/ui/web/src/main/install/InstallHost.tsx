import { useEffect, useRef, useState, useSyncExternalStore } from 'react';
import { pickInstallPath } from '../../shared/api';
import { Banner } from '../../shared/controls';
import { error_text } from '../../shared/errors/messages';
import { installLead } from './installLead';
import { InstallPanel } from './InstallPanel';
import { RepairSection } from './RepairSection';
import { useServerInstallStatus, type ServerInstallStatus } from './useServerInstallStatus';

/**
 * The install screens as a game's screens host them: the install panel while the selected
 * server's game is not located (never for a local server), and, with `repair`, the repair
 * section once it is located and the launcher manages its runtime. Locating picks the folder
 * and shows the new status; a failure is told below the panel. A host that already reads the
 * install status hands it in (`install`) and hears of every change (`onChanged`).
 */
export function InstallHost({ repair = false, install, onChanged }: { repair?: boolean; install?: ServerInstallStatus; onChanged?: () => void }) {
  const own = useServerInstallStatus(install === undefined);
  const { status, reload, set } = install ?? own;
  const [locating, setLocating] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const place = useRef<HTMLDivElement>(null);
  const showsPanel = status !== null && !status.located && status.serverKind !== 'local';
  // A Play press that led here: bring the panel into view and give it the focus, once.
  const requested = useSyncExternalStore(installLead.subscribe, () => installLead.requested);
  useEffect(() => {
    if (!requested || !showsPanel || !place.current) return;
    installLead.take();
    place.current.scrollIntoView?.({ block: 'nearest' });
    place.current.focus({ preventScroll: true });
  }, [requested, showsPanel]);
  const locate = async () => {
    setLocating(true);
    setError(null);
    try {
      set(await pickInstallPath());
      onChanged?.();
    } catch (e) {
      setError(error_text(e));
    } finally {
      setLocating(false);
    }
  };
  const installed = () => {
    reload();
    onChanged?.();
  };
  if (!status) return null;
  if (!status.located) {
    if (status.serverKind === 'local') return null;
    return (
      <div className="install-host" ref={place} tabIndex={-1}>
        <InstallPanel onInstalled={installed} onLocate={() => void locate()} locating={locating} />
        {error && <Banner tone="danger">{error}</Banner>}
      </div>
    );
  }
  return repair && status.runtimeManaged ? <RepairSection /> : null;
}
