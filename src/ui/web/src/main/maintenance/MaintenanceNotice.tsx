import { InfoIcon, WarningIcon } from '../../shared/controls/icons';
import { useI18n } from '../../shared/i18n/useI18n';
import { describeMaintenance } from './describeMaintenance';
import { useMaintenance } from './maintenanceStore';

/** The maintenance banner of a game page; nothing when the record calls for none. */
export function MaintenanceNotice({ gameId, gameName }: { gameId: string; gameName: string }) {
  const { t, locale } = useI18n();
  const records = useMaintenance([gameId]);
  const model = describeMaintenance(records[gameId], gameName, new Date(), t, locale);
  if (!model) return null;
  const tone = model.kind === 'blocked' ? 'notice-critical' : 'notice-warning';
  return (
    <section className="game-notices" aria-label={t('game.maintenance.aria')}>
      <div role="status" className={`notice-banner ${tone}`} data-testid="maintenance-notice" data-kind={model.kind}>
        <span className="notice-icon">{model.kind === 'blocked' ? <WarningIcon width={16} height={16} /> : <InfoIcon width={16} height={16} />}</span>
        <p className="notice-text">
          {model.text}
          {model.reason && <span className="notice-secondary"> {model.reason}</span>}
        </p>
      </div>
    </section>
  );
}
