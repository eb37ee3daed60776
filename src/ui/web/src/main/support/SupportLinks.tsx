import { openUrl } from '../../shared/api';
import { Button } from '../../shared/controls';
import { useI18n } from '../../shared/i18n/useI18n';
import { SUPPORT_INVITE, supportChannel } from '../../shared/supportLinks';

/** The way to the community's support channel, and its invitation for players not there yet. */
export function SupportLinks({ compact = false }: { compact?: boolean }) {
  const { t, locale } = useI18n();
  return (
    <div className={compact ? 'support-links compact' : 'support-links'}>
      <Button variant="discord" size={compact ? 'sm' : 'md'} onClick={() => void openUrl(supportChannel(locale))}>
        {t('support.discord.button')}
      </Button>
      <span className="muted">
        {t('support.discord.notMember')}{' '}
        <button type="button" className="link-button" onClick={() => void openUrl(SUPPORT_INVITE)}>
          {t('support.discord.invite')}
        </button>
      </span>
    </div>
  );
}
