import { useEffect, useState } from 'react';
import { accountApi, EVENTS, readCaptchaPayload, subscribe } from '../../shared/api';
import { Button } from '../../shared/controls';
import { ShieldTickIcon } from '../../shared/controls/icons';
import { useI18n } from '../../shared/i18n/useI18n';

export const CAPTCHA_EVENT = EVENTS.qlmidCaptcha;

/** Shown while the core waits for a captcha solved in the browser, over every screen. */
export function CaptchaToast() {
  const { t } = useI18n();
  const [shown, setShown] = useState({ waiting: false, everyRequest: false });
  useEffect(() => subscribe(CAPTCHA_EVENT, (payload) => setShown(readCaptchaPayload(payload))), []);
  if (!shown.waiting) return null;
  return (
    <div className="glass glass-strong toast captcha-toast" role="status">
      <span className="toast-icon">
        <ShieldTickIcon width={20} height={20} />
      </span>
      <div className="toast-text">
        <p className="toast-title">{t('auth.captcha.waitingTitle')}</p>
        <p className="toast-body toast-body-wrap">{t('auth.captcha.waitingBody')}</p>
        {shown.everyRequest && <p className="toast-body toast-body-wrap">{t('auth.captcha.everySignIn')}</p>}
      </div>
      <Button variant="secondary" size="sm" onClick={() => void accountApi.cancelCaptcha().catch(() => undefined)}>
        {t('auth.captcha.cancel')}
      </Button>
    </div>
  );
}
