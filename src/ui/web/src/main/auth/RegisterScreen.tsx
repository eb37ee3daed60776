import { useState } from 'react';
import { useI18n } from '../../shared/i18n/useI18n';
import { useAuthAction } from './authAction';
import { AuthCard, AuthLayout } from './AuthLayout';
import { useAuth } from './AuthProvider';
import type { ConsentInput } from './authTypes';
import { AuthErrorBanner, AuthFoot, AuthForm, ConsentChecks, Divider, EmailField, PasswordFields, SubmitButton } from './FormParts';
import { isEmail, MINIMUM_AGE, passwordProblem } from './inputRules';
import { ProviderButtons } from './ProviderButtons';
import { useLegalVersions } from './useLegalVersions';

export function RegisterScreen({ onBackToLogin }: { onBackToLogin: () => void }) {
  const { t } = useI18n();
  const { register } = useAuth();
  const legal = useLegalVersions();
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [confirmation, setConfirmation] = useState('');
  const [age, setAge] = useState(false);
  const [agree, setAgree] = useState(false);
  const action = useAuthAction();
  const { busy, error, retry, run, setError } = action;
  const consented = age && agree && legal.versions !== null;

  /** The consent to send, or false (with the reason shown) when it is not given yet. */
  const consent = (): ConsentInput | false => {
    if (!consented || !legal.versions) {
      setError(t('auth.register.consentMissing', { age: MINIMUM_AGE }));
      return false;
    }
    return legal.versions;
  };

  const submit = () => {
    if (!isEmail(email)) return setError(t('auth.register.invalidEmail'));
    const problem = passwordProblem(password, confirmation);
    if (problem) return setError(t(problem));
    const given = consent();
    if (given === false) return;
    void run('register', (withCaptcha) => register(email, password, given, withCaptcha));
  };

  const locked = busy !== null;
  return (
    <AuthLayout>
      <AuthCard title={t('auth.register.title')} subtitle={t('auth.register.subtitle')}>
        <AuthErrorBanner error={error} retry={retry} />
        <AuthErrorBanner error={legal.error} />
        <AuthForm onSubmit={submit}>
          <EmailField value={email} onChange={setEmail} disabled={locked} />
          <PasswordFields
            value={password}
            onChange={setPassword}
            confirmation={confirmation}
            onConfirmation={setConfirmation}
            hint={t('common.passwordHint')}
            autoComplete="new-password"
            disabled={locked}
          />
          <ConsentChecks age={age} agree={agree} onAge={setAge} onAgree={setAgree} disabled={locked || legal.versions === null} open={legal.open} />
          <SubmitButton busy={busy === 'register'} busyLabel={t('auth.register.creating')} disabled={locked || !consented}>
            {t('auth.register.submit')}
          </SubmitButton>
        </AuthForm>
        <Divider>{t('auth.login.or')}</Divider>
        <ProviderButtons disabled={locked || !consented} prepare={consent} onError={action.fail} />
        <AuthFoot text={t('auth.register.haveAccount')} action={t('common.signIn')} onAction={onBackToLogin} disabled={locked} />
      </AuthCard>
    </AuthLayout>
  );
}
