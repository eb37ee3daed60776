import { useId, useState } from 'react';
import { build_version_label } from '../../shared/buildVersion';
import { Button, Dropdown } from '../../shared/controls';
import { core_error_message } from '../../shared/errors/messages';
import { useI18n } from '../../shared/i18n/useI18n';
import { useServers } from '../providers/ServersProvider';
import { useServerStatus, type Health } from '../providers/ServerStatusProvider';
import { serverDisplayName } from './serverName';

const TITLE: Record<Health, string> = {
  checking: 'shell.service.checking',
  online: 'shell.service.online',
  degraded: 'shell.service.degraded',
  unreachable: 'shell.service.unreachable',
};
const SUBTITLE: Record<Health, string> = {
  checking: 'shell.service.contacting',
  online: 'shell.service.nameOnline',
  degraded: 'shell.service.nameIssue',
  unreachable: 'shell.service.nameUnreachable',
};
const STATE: Record<Health, string> = {
  checking: 'shell.service.state.checking',
  online: 'shell.service.state.online',
  degraded: 'shell.service.state.degraded',
  unreachable: 'shell.service.state.unreachable',
};

// The launcher has no backend to ask for this server: nothing was sent, so say that rather than
// "Connection lost".
const UNSERVED = {
  title: 'shell.service.unserved',
  subtitle: 'shell.service.nameUnserved',
  state: 'shell.service.state.unserved',
};

// The local server's warning is still open: nothing was asked of it yet.
const WARNING_FIRST = {
  title: 'shell.service.unserved',
  subtitle: 'shell.service.nameWarningFirst',
  state: 'shell.service.state.warningFirst',
};

/** "Accepted build": its version label (or "CL"), a middle dot and the number; null when none. */
export function buildText(build: unknown): string | null {
  if (typeof build !== 'number' || !Number.isInteger(build)) return null;
  return `${build_version_label(build) ?? 'CL'} · ${build}`;
}

/** The selected server's service status, for the about section of the settings. */
export function ServiceStatusCard() {
  const { t, locale, formatDate } = useI18n();
  const { selected, servers, select } = useServers();
  const serverLabel = useId();
  const [choosing, setChoosing] = useState(false);
  const [chooseError, setChooseError] = useState<string | null>(null);
  const { health, checkedAt, refreshing, supportedChangelist, unserved, warningFirst, refresh } = useServerStatus();
  const other = selected && selected.kind !== 'official' ? serverDisplayName(selected, locale) : null;
  const name = other ?? t('server.kind.official');
  const build = buildText(supportedChangelist);
  const told = health === 'unreachable' && unserved
    ? UNSERVED
    : health === 'unreachable' && warningFirst
      ? WARNING_FIRST
      : { title: TITLE[health], subtitle: SUBTITLE[health], state: STATE[health] };
  const dot = told === UNSERVED || told === WARNING_FIRST ? 'unserved' : health;
  // The card is where the player picks among the servers in the list (official first); a local
  // server's warning then opens from the servers context as for any selection.
  const choices = servers.map((s) => ({
    value: s.id,
    label: s.kind === 'official' ? t('server.kind.official') : serverDisplayName(s, locale),
  }));
  const choose = (id: string) => {
    if (choosing || id === selected?.id) return;
    setChoosing(true);
    setChooseError(null);
    select(id).then(
      () => setChoosing(false),
      (e: unknown) => {
        setChoosing(false);
        setChooseError(core_error_message(e));
      },
    );
  };
  return (
    <section className="kframe settings-panel service-card" aria-label={t('shell.service.title')}>
      <div className="service-head">
        <span className={`status-dot ${dot}`} aria-hidden="true" />
        <div className="service-titles">
          <h3 className="section-title">{t(told.title)}</h3>
          <p className="section-desc" role="status">
            {refreshing ? t('shell.service.refreshing') : t(told.subtitle, { name })}
          </p>
        </div>
        <Button variant="secondary" size="sm" loading={refreshing} disabled={refreshing} onClick={refresh}>
          {t('shell.service.refresh')}
        </Button>
      </div>
      <dl className="kv">
        {choices.length > 1 ? (
          <>
            <dt id={serverLabel}>{t('shell.service.server')}</dt>
            <dd>
              <Dropdown
                className="service-server"
                labelledBy={serverLabel}
                value={selected?.id ?? null}
                options={choices}
                disabled={choosing}
                onChange={choose}
              />
            </dd>
          </>
        ) : (
          other && (
            <>
              <dt>{t('shell.service.server')}</dt>
              <dd>{other}</dd>
            </>
          )
        )}
        <dt>{t('shell.service.backend')}</dt>
        <dd>{t(told.state)}</dd>
        <dt>{t('shell.service.build')}</dt>
        <dd>{build ?? t('shell.service.unknown')}</dd>
        <dt>{t('shell.service.lastCheck')}</dt>
        <dd>{checkedAt !== null ? formatDate(new Date(checkedAt), { hour: 'numeric', minute: '2-digit' }) : '—'}</dd>
      </dl>
      {chooseError && (
        <p className="field-error" role="alert">
          {chooseError}
        </p>
      )}
    </section>
  );
}
