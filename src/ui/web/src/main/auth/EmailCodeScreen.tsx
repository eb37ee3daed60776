import { useState } from 'react';
import { Button } from '../../shared/controls';
import { useI18n } from '../../shared/i18n/useI18n';
import { isRateLimited } from './accountErrors';
import { useAuthAction } from './authAction';
import { AuthCard, AuthLayout } from './AuthLayout';
import { useAuth } from './AuthProvider';
import { AuthErrorBanner, AuthFoot, AuthForm, CodeField, SubmitButton, SuccessBanner } from './FormParts';
import { CODE_LENGTH, isCompleteCode } from './inputRules';
import { useResendCooldown } from './useResendCooldown';

/** The resend button of a code screen: held with the seconds left while the count-down runs. */
export function ResendButton({
  seconds,
  busy,
  disabled,
  label,
  waitingKey = 'auth.code.resendIn',
  onClick,
}: {
  seconds: number;
  busy: boolean;
  disabled?: boolean;
  label: string;
  waitingKey?: string;
  onClick: () => void;
}) {
  const { t } = useI18n();
  return (
    <Button variant="secondary" block loading={busy} loadingLabel={t('auth.code.sending')} disabled={disabled || seconds > 0} onClick={onClick}>
      {seconds > 0 ? t(waitingKey, { seconds }) : label}
    </Button>
  );
}

export function EmailCodeScreen({ onBack }: { onBack: () => void }) {
  const { t } = useI18n();
  const { verifyEmailCode, resendEmailCode, codeEmail } = useAuth();
  const address = codeEmail ?? t('common.yourEmail');
  const [code, setCode] = useState('');
  const [resent, setResent] = useState(false);
  const cooldown = useResendCooldown(true);
  const { busy, error, retry, run, setError } = useAuthAction();

  const submit = () => {
    setResent(false);
    if (!isCompleteCode(code)) return setError(t('auth.code.incomplete', { count: CODE_LENGTH }));
    void run('verify', (withCaptcha) => verifyEmailCode(code, withCaptcha));
  };

  const resend = () => {
    setResent(false);
    void run(
      'resend',
      async (withCaptcha) => {
        await resendEmailCode(withCaptcha);
        cooldown.start();
        setResent(true);
      },
      (e) => {
        if (isRateLimited(e)) cooldown.startAfterRateLimit(e);
        return false;
      },
    );
  };

  return (
    <AuthLayout>
      <AuthCard title={t('auth.code.title')} subtitle={t('auth.code.subtitle', { count: CODE_LENGTH, address })}>
        <AuthErrorBanner error={error} retry={retry} />
        {resent && !error ? <SuccessBanner>{t('auth.code.resent', { address })}</SuccessBanner> : null}
        <AuthForm onSubmit={submit}>
          <CodeField value={code} onChange={setCode} disabled={busy !== null} autoFocus />
          <SubmitButton busy={busy === 'verify'} busyLabel={t('auth.code.checking')} disabled={busy !== null}>
            {t('auth.code.verify')}
          </SubmitButton>
        </AuthForm>
        <ResendButton seconds={cooldown.seconds} busy={busy === 'resend'} disabled={busy !== null} label={t('auth.code.resend')} onClick={resend} />
        <AuthFoot action={t('common.backToSignIn')} onAction={onBack} disabled={busy !== null} />
      </AuthCard>
    </AuthLayout>
  );
}
