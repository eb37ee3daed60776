import { useEffect, useState } from 'react';
import type { HostWindow, QlmHost } from '../../shared/bridge/host';
import { Button } from '../../shared/controls';
import { useI18n } from '../../shared/i18n/useI18n';

/**
 * The host's other windows (the spend confirmation, the card payment): the host opens each one in
 * the browser itself, and says whether its page is shown. A card per window says where it is and
 * asks the host to open it again when the player closed it. Where the system could not open it
 * (no browser to hand it to), the host offers a one-time address of it instead: the card says so
 * and offers it as a link of a new tab, until it is used or its time is up.
 */
export function HostWindows({
  host,
  windows,
  links = [],
  onLinkOpened = () => undefined,
  onOfferUsed = () => undefined,
  inline = false,
}: {
  host: QlmHost;
  windows: readonly HostWindow[];
  /** In the flow of a screen that shows the card beside what it is for, not in the corner stack. */
  inline?: boolean;
  /** Web pages the system could not open: the player opens each from here, in a tab of their own. */
  links?: readonly string[];
  onLinkOpened?: (url: string) => void;
  /** A window's offered address was opened or is past its time. */
  onOfferUsed?: (label: string) => void;
}) {
  const { t } = useI18n();
  const [asking, setAsking] = useState<ReadonlySet<string>>(new Set());

  useEffect(() => {
    const timers = windows.flatMap((w) =>
      w.offered ? [window.setTimeout(() => onOfferUsed(w.label), Math.max(0, w.offered.until - Date.now()))] : [],
    );
    return () => timers.forEach((id) => window.clearTimeout(id));
  }, [windows, onOfferUsed]);

  const openAgain = (label: string) => {
    setAsking((was) => new Set([...was, label]));
    const done = () =>
      setAsking((was) => {
        const next = new Set(was);
        next.delete(label);
        return next;
      });
    host.openWindow(label).then(done, done);
  };

  if (windows.length === 0 && links.length === 0) return null;
  return (
    <div className={inline ? 'host-windows host-windows-inline' : 'host-windows'} role={inline ? undefined : 'region'} aria-label={inline ? undefined : t('host.window.region')}>
      {windows.map((w) => {
        const name = w.label === 'confirm' ? t('host.window.confirm') : w.label === 'card' ? t('host.window.card') : w.title || w.label;
        return (
          <div key={w.label} className="glass glass-strong host-window" data-label={w.label}>
            <p>{w.shown ? t('host.window.shown', { name }) : w.offered ? t('host.window.offered', { name }) : t('host.window.waiting', { name })}</p>
            {w.offered && (
              <a
                className="btn btn-primary btn-sm"
                href={w.offered.address}
                target="_blank"
                rel="noopener noreferrer"
                onClick={() => onOfferUsed(w.label)}
              >
                {t('host.window.open')}
              </a>
            )}
            {!w.shown && !w.offered && (
              <Button size="sm" variant="primary" disabled={asking.has(w.label)} onClick={() => openAgain(w.label)}>
                {t('host.window.open')}
              </Button>
            )}
          </div>
        );
      })}
      {links.map((url) => (
        <div key={url} className="glass glass-strong host-window host-link" data-url={url}>
          <p>{t('host.link.waiting', { site: new URL(url).host })}</p>
          <a className="btn btn-primary btn-sm" href={url} target="_blank" rel="noopener noreferrer" onClick={() => onLinkOpened(url)}>
            {t('host.link.open')}
          </a>
          <Button size="sm" variant="ghost" onClick={() => onLinkOpened(url)}>
            {t('host.link.dismiss')}
          </Button>
        </div>
      ))}
    </div>
  );
}
