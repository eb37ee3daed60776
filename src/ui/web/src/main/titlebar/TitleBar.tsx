import { useEffect, useState } from 'react';
import { EVENTS, launcherExit, subscribe, windowApi } from '../../shared/api';
import { isHosted } from '../../shared/bridge/bridge';
import { useI18n } from '../../shared/i18n/useI18n';

/** The framework's event for a resize of the main window (maximising and restoring resize it too). */
export const WINDOW_RESIZED_EVENT = EVENTS.windowResized;

const ICON = { viewBox: '0 0 16 16', width: 14, height: 14, fill: 'none', stroke: 'currentColor', strokeWidth: 1.25, 'aria-hidden': true } as const;

function useMaximized(): boolean {
  const [maximized, setMaximized] = useState(false);
  useEffect(() => {
    let live = true;
    const ask = () =>
      windowApi.isMaximized().then(
        (v) => {
          if (live && typeof v === 'boolean') setMaximized(v);
        },
        () => undefined,
      );
    ask();
    const stop = subscribe(WINDOW_RESIZED_EVENT, ask);
    // The page's own viewport follows the window, so a resize seen here asks too.
    window.addEventListener('resize', ask);
    return () => {
      live = false;
      stop();
      window.removeEventListener('resize', ask);
    };
  }, []);
  return maximized;
}

function Buttons() {
  const { t } = useI18n();
  const maximized = useMaximized();
  const fire = (p: Promise<unknown>) => void p.catch(() => undefined);
  return (
    <div className="window-controls">
      <button type="button" className="wc" aria-label={t('shell.window.minimize')} onClick={() => fire(windowApi.minimize())}>
        <svg {...ICON}>
          <path d="M3.5 8h9" />
        </svg>
      </button>
      <button
        type="button"
        className="wc"
        aria-label={t(maximized ? 'shell.window.restore' : 'shell.window.maximize')}
        onClick={() => fire(windowApi.toggleMaximize())}
      >
        {maximized ? (
          <svg {...ICON}>
            <rect x="3.5" y="5.5" width="7" height="7" rx="1.2" />
            <path d="M6 5.5V4.7c0-.7.5-1.2 1.2-1.2h4.1c.7 0 1.2.5 1.2 1.2v4.1c0 .7-.5 1.2-1.2 1.2h-.8" />
          </svg>
        ) : (
          <svg {...ICON}>
            <rect x="3.5" y="3.5" width="9" height="9" rx="1.4" />
          </svg>
        )}
      </button>
      <button type="button" className="wc wc-close" aria-label={t('shell.window.close')} onClick={() => void launcherExit()}>
        <svg {...ICON}>
          <path d="M4 4l8 8M12 4l-8 8" />
        </svg>
      </button>
    </div>
  );
}

/** The window's own title strip; drawn only inside the application's web view. */
export function TitleBar() {
  if (!isHosted()) return null;
  return (
    <div className="titlebar">
      <div className="titlebar-drag" data-qlm-drag-region="true" />
      <Buttons />
    </div>
  );
}
