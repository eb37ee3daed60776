import { useCallback, useEffect, useRef, useState } from 'react';
import type { HostWindow, QlmHost } from '../../shared/bridge/host';
import { Button } from '../../shared/controls';
import { useI18n } from '../../shared/i18n/useI18n';

const same = (a: ReadonlySet<string>, b: ReadonlySet<string>) => a.size === b.size && [...a].every((x) => b.has(x));

/**
 * The host's other windows (the spend confirmation, the card payment) as browser windows: each one
 * opens when the host announces it and closes itself when the host is done with it. A card per window
 * says where it is and opens it again when the browser kept it from opening or the player closed it.
 */
export function HostWindows({ host, windows }: { host: QlmHost; windows: readonly HostWindow[] }) {
  const { t } = useI18n();
  const popups = useRef(new Map<string, Window>());
  const announced = useRef(new Set<string>());
  const [openNow, setOpenNow] = useState<ReadonlySet<string>>(new Set());

  const refresh = useCallback(() => {
    const now = new Set<string>();
    for (const [label, popup] of popups.current) {
      if (popup.closed) popups.current.delete(label);
      else now.add(label);
    }
    setOpenNow((was) => (same(was, now) ? was : now));
  }, []);

  const show = useCallback(
    (w: HostWindow) => {
      const open = popups.current.get(w.label);
      if (open && !open.closed) {
        open.focus();
        return;
      }
      const popup = window.open('', `qlm-${w.label}`, `popup,width=${Math.round(w.width)},height=${Math.round(w.height)}`);
      if (!popup) {
        refresh();
        return;
      }
      // The window's page (the card window loads the payment provider's scripts) cannot reach this one.
      popup.opener = null;
      popups.current.set(w.label, popup);
      refresh();
      host.windowAddress(w.label).then(
        (url) => {
          if (!popup.closed) popup.location.replace(url);
        },
        () => {
          popup.close();
          refresh();
        },
      );
    },
    [host, refresh],
  );

  useEffect(() => {
    const labels = new Set(windows.map((w) => w.label));
    for (const w of windows) {
      if (announced.current.has(w.label)) continue;
      announced.current.add(w.label);
      show(w);
    }
    // A window that is gone closes its browser window itself (this page gave up its hold on it).
    for (const label of [...announced.current]) {
      if (labels.has(label)) continue;
      announced.current.delete(label);
      popups.current.delete(label);
    }
    refresh();
  }, [windows, show, refresh]);

  // A browser window the player closed is noticed within a second.
  useEffect(() => {
    if (windows.length === 0) return undefined;
    const timer = setInterval(refresh, 1000);
    return () => clearInterval(timer);
  }, [windows.length, refresh]);

  if (windows.length === 0) return null;
  return (
    <div className="host-windows" role="region" aria-label={t('host.window.region')}>
      {windows.map((w) => {
        const name = w.label === 'confirm' ? t('host.window.confirm') : w.label === 'card' ? t('host.window.card') : w.title || w.label;
        const isOpen = openNow.has(w.label);
        return (
          <div key={w.label} className="glass glass-strong host-window" data-label={w.label}>
            <p>{isOpen ? t('host.window.shown', { name }) : t('host.window.waiting', { name })}</p>
            <Button size="sm" variant={isOpen ? 'secondary' : 'primary'} onClick={() => show(w)}>
              {isOpen ? t('host.window.show') : t('host.window.open')}
            </Button>
          </div>
        );
      })}
    </div>
  );
}
