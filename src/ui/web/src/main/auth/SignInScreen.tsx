import { useState } from 'react';
import { firstRunFlag } from '../../shared/api';
import { useI18n } from '../../shared/i18n/useI18n';
import { useStore } from '../../shared/prefs/useStore';
import { useAuthAction } from './authAction';
import { AuthCard, AuthLayout } from './AuthLayout';
import { useAuth } from './AuthProvider';
import { AuthErrorBanner, AuthFoot, AuthForm, Divider, EmailField, PasswordFields, SubmitButton, SuccessBanner } from './FormParts';
import { ProviderButtons } from './ProviderButtons';

export function SignInScreen({ onCreateAccount }: { onCreateAccount: () => void }) {
  const { t } = useI18n();
  const { login, startPasswordReset, authError, notice, prefillEmail } = useAuth();
  const firstRun = useStore(firstRunFlag);
  const [email, setEmail] = useState(prefillEmail ?? '');
  const [password, setPassword] = useState('');
  const action = useAuthAction();
  const { busy, error, retry, run, setError } = action;
  const shown = error ?? authError;

  const submit = () => {
    if (email === '' || password === '') {
      setError(t('auth.login.missing'));
      return;
    }
    void run('login', (withCaptcha) => login(email, password, withCaptcha));
  };

  return (
    <AuthLayout>
      <AuthCard title={t('auth.login.title')} subtitle={t('auth.login.subtitle')}>
        <AuthErrorBanner error={shown} retry={error ? retry : null} />
        {!shown && notice ? <SuccessBanner>{t(notice)}</SuccessBanner> : null}
        <AuthForm onSubmit={submit}>
          <EmailField value={email} onChange={setEmail} disabled={busy !== null} />
          <PasswordFields value={password} onChange={setPassword} autoComplete="current-password" disabled={busy !== null} />
          <button type="button" className="link-button auth-forgot" disabled={busy !== null} onClick={startPasswordReset}>
            {t('auth.login.forgot')}
          </button>
          <SubmitButton busy={busy === 'login'} busyLabel={t('auth.login.signingIn')} disabled={busy !== null}>
            {t('common.signIn')}
          </SubmitButton>
        </AuthForm>
        <Divider>{t('auth.login.or')}</Divider>
        {firstRun && (
          <p className="auth-first-run" role="status">
            {t('auth.login.firstRunHint')}
          </p>
        )}
        <ProviderButtons
          disabled={busy !== null}
          firstRun={firstRun}
          onError={action.fail}
        />
        <AuthFoot text={t('auth.login.newHere')} action={t('auth.login.createAccount')} onAction={onCreateAccount} disabled={busy !== null} />
      </AuthCard>
    </AuthLayout>
  );
}
