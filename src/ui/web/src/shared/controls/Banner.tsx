import type { ReactNode } from 'react';
import { useI18n } from '../i18n/useI18n';
import { is_captcha_required, service_error_message } from '../errors/messages';
import { ProgressIcon, TickIcon, WarningIcon } from './icons';

/** `progress`: work under way, drawn as the muted tone with a clock in place of the warning sign. */
export type BannerTone = 'danger' | 'success' | 'muted' | 'progress';

export function Banner({
  tone = 'danger',
  children,
  onDismiss,
}: {
  tone?: BannerTone;
  children: ReactNode;
  onDismiss?: () => void;
}) {
  const { t } = useI18n();
  return (
    <div className={tone === 'muted' || tone === 'progress' ? 'banner' : `banner ${tone}`} role={tone === 'danger' ? 'alert' : 'status'} data-tone={tone}>
      {tone === 'success' ? <TickIcon /> : tone === 'progress' ? <ProgressIcon /> : <WarningIcon />}
      <div className="banner-text">{children}</div>
      {onDismiss && (
        <button type="button" className="banner-dismiss" aria-label={t('about.banner.dismiss')} onClick={onDismiss}>
          ×
        </button>
      )}
    </div>
  );
}

/** A failure as one sentence: a text as it is, an account-service record through the message table. */
export function ErrorBanner({ error, onRetryWithCaptcha }: { error: unknown; onRetryWithCaptcha?: () => void }) {
  const { t } = useI18n();
  if (error === null || error === undefined || error === '') return null;
  const text = typeof error === 'string' ? error : service_error_message(error);
  return (
    <Banner tone="danger">
      {text}
      {onRetryWithCaptcha && is_captcha_required(error) && (
        <>
          {' '}
          <button type="button" className="link-button" onClick={onRetryWithCaptcha}>
            {t('auth.captcha.retry')}
          </button>
        </>
      )}
    </Banner>
  );
}
