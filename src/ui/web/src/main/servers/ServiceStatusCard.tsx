import { build_version_label } from '../../shared/buildVersion';
import { Button } from '../../shared/controls';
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

/** "Accepted build": its version label (or "CL"), a middle dot and the number; null when none. */
export function buildText(build: unknown): string | null {
  if (typeof build !== 'number' || !Number.isInteger(build)) return null;
  return `${build_version_label(build) ?? 'CL'} · ${build}`;
}

/** The selected server's service status, for the about section of the settings. */
export function ServiceStatusCard() {
  const { t, locale, formatDate } = useI18n();
  const { selected } = useServers();
  const { health, checkedAt, refreshing, supportedChangelist, refresh } = useServerStatus();
  const other = selected && selected.kind !== 'official' ? serverDisplayName(selected, locale) : null;
  const name = other ?? t('server.kind.official');
  const build = buildText(supportedChangelist);
  return (
    <section className="kframe settings-panel service-card" aria-label={t('shell.service.title')}>
      <div className="service-head">
        <span className={`status-dot ${health}`} aria-hidden="true" />
        <div className="service-titles">
          <h3 className="section-title">{t(TITLE[health])}</h3>
          <p className="section-desc" role="status">
            {refreshing ? t('shell.service.refreshing') : t(SUBTITLE[health], { name })}
          </p>
        </div>
        <Button variant="secondary" size="sm" loading={refreshing} disabled={refreshing} onClick={refresh}>
          {t('shell.service.refresh')}
        </Button>
      </div>
      <dl className="kv">
        {other && (
          <>
            <dt>{t('shell.service.server')}</dt>
            <dd>{other}</dd>
          </>
        )}
        <dt>{t('shell.service.backend')}</dt>
        <dd>{t(STATE[health])}</dd>
        <dt>{t('shell.service.build')}</dt>
        <dd>{build ?? t('shell.service.unknown')}</dd>
        <dt>{t('shell.service.lastCheck')}</dt>
        <dd>{checkedAt !== null ? formatDate(new Date(checkedAt), { hour: 'numeric', minute: '2-digit' }) : '—'}</dd>
      </dl>
    </section>
  );
}
