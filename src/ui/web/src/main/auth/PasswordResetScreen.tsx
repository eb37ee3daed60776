import { useState } from 'react';
import { useI18n } from '../../shared/i18n/useI18n';
import { isRateLimited } from './accountErrors';
import { useAuthAction } from './authAction';
import { AuthCard, AuthLayout } from './AuthLayout';
import { useAuth } from './AuthProvider';
import { ResendButton } from './EmailCodeScreen';
import { AuthErrorBanner, AuthFoot, AuthForm, CodeField, EmailField, NewPasswordFields, SubmitButton, SuccessBanner } from './FormParts';
import { CODE_LENGTH, isCompleteCode, isEmail, passwordProblem } from './inputRules';
import { useResendCooldown } from './useResendCooldown';

export function PasswordResetScreen() {
  const { t } = useI18n();
  const { sendPasswordResetCode, completePasswordReset, backToSignIn } = useAuth();
  const [email, setEmail] = useState('');
  const [sentTo, setSentTo] = useState<string | null>(null);
  const [sent, setSent] = useState(false);
  const [code, setCode] = useState('');
  const [password, setPassword] = useState('');
  const [confirmation, setConfirmation] = useState('');
  const cooldown = useResendCooldown(false);
  const { busy, error, retry, run, setError } = useAuthAction();
  const locked = busy !== null;

  const send = (address: string) => {
    setSent(false);
    void run(
      'send',
      async (withCaptcha) => {
        await sendPasswordResetCode(address, withCaptcha);
        setSentTo(address);
        cooldown.start();
        setSent(true);
      },
      (e) => {
        if (isRateLimited(e)) cooldown.startAfterRateLimit(e);
        return false;
      },
    );
  };

  const submitEmail = () => {
    const address = email.trim();
    if (!isEmail(address)) return setError(t('auth.register.invalidEmail'));
    send(address);
  };

  const submitCode = () => {
    setSent(false);
    if (!isCompleteCode(code)) return setError(t('auth.code.incomplete', { count: CODE_LENGTH }));
    const problem = passwordProblem(password, confirmation);
    if (problem) return setError(t(problem));
    void run('reset', (withCaptcha) => completePasswordReset(code, password, withCaptcha));
  };

  const back = <AuthFoot action={t('common.backToSignIn')} onAction={() => void backToSignIn()} disabled={locked} />;
  const banners = (
    <>
      <AuthErrorBanner error={error} retry={retry} />
      {sent && sentTo && !error ? <SuccessBanner>{t('auth.reset.onItsWay', { address: sentTo })}</SuccessBanner> : null}
    </>
  );

  if (sentTo === null) {
    return (
      <AuthLayout>
        <AuthCard title={t('auth.reset.title')} subtitle={t('auth.reset.subtitle')}>
          {banners}
          <AuthForm onSubmit={submitEmail}>
            <EmailField value={email} onChange={setEmail} disabled={locked} />
            <SubmitButton busy={busy === 'send'} busyLabel={t('auth.reset.sendingCode')} disabled={locked || cooldown.seconds > 0}>
              {cooldown.seconds > 0 ? t('auth.reset.newCodeIn', { seconds: cooldown.seconds }) : t('auth.reset.sendCode')}
            </SubmitButton>
          </AuthForm>
          {back}
        </AuthCard>
      </AuthLayout>
    );
  }

  return (
    <AuthLayout>
      <AuthCard title={t('auth.reset.newTitle')} subtitle={t('auth.reset.newSubtitle', { count: CODE_LENGTH, address: sentTo })}>
        {banners}
        <AuthForm onSubmit={submitCode}>
          <CodeField value={code} onChange={setCode} disabled={locked} />
          <NewPasswordFields value={password} onChange={setPassword} confirmation={confirmation} onConfirmation={setConfirmation} disabled={locked} />
          <SubmitButton busy={busy === 'reset'} busyLabel={t('auth.reset.savingPassword')} disabled={locked}>
            {t('auth.reset.setPassword')}
          </SubmitButton>
        </AuthForm>
        <ResendButton
          seconds={cooldown.seconds}
          busy={busy === 'send'}
          disabled={locked}
          label={t('auth.reset.newCode')}
          waitingKey="auth.reset.newCodeIn"
          onClick={() => send(sentTo)}
        />
        {back}
      </AuthCard>
    </AuthLayout>
  );
}
