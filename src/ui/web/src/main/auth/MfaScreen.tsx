import { useState } from 'react';
import { Field } from '../../shared/controls';
import { useI18n } from '../../shared/i18n/useI18n';
import { useAuthAction } from './authAction';
import { AuthCard, AuthLayout } from './AuthLayout';
import { useAuth } from './AuthProvider';
import { AuthErrorBanner, AuthFoot, AuthForm, SubmitButton } from './FormParts';
import { factorField } from './inputRules';

type Method = 'totp' | 'recovery_code';

/** The authenticator app unless only recovery codes are offered. */
export function firstMethod(methods: readonly string[]): Method {
  return methods.includes('totp') || !methods.includes('recovery_code') ? 'totp' : 'recovery_code';
}

export function MfaScreen() {
  const { t } = useI18n();
  const { mfaMethods, verifyMfa, backToSignIn } = useAuth();
  const [method, setMethod] = useState<Method>(() => firstMethod(mfaMethods));
  const [code, setCode] = useState('');
  const { busy, error, run, setError } = useAuthAction();
  const locked = busy !== null;

  const submit = () => {
    if (method === 'totp') {
      const digits = code.replace(/\D+/g, '');
      if (digits.length !== 6) return setError(t('auth.mfa.incomplete'));
      void run('verify', () => verifyMfa(method, digits));
    } else {
      const trimmed = code.trim();
      if ([...trimmed].length < 6) return setError(t('auth.mfa.recoveryIncomplete'));
      void run('verify', () => verifyMfa(method, trimmed));
    }
  };

  const switchMethod = () => {
    setMethod((m) => (m === 'totp' ? 'recovery_code' : 'totp'));
    setCode('');
    setError(null);
  };

  return (
    <AuthLayout>
      <AuthCard title={t('auth.mfa.title')} subtitle={t(method === 'totp' ? 'auth.mfa.subtitle' : 'auth.mfa.recoverySubtitle')}>
        <AuthErrorBanner error={error} />
        <AuthForm onSubmit={submit}>
          <Field
            key={method}
            label={t(method === 'totp' ? 'auth.mfa.codeLabel' : 'auth.mfa.recoveryLabel')}
            inputMode={method === 'totp' ? 'numeric' : 'text'}
            autoComplete="one-time-code"
            value={code}
            disabled={locked}
            onChange={(e) => setCode(factorField(e.target.value))}
          />
          <SubmitButton busy={busy === 'verify'} busyLabel={t('auth.code.checking')} disabled={locked}>
            {t('auth.code.verify')}
          </SubmitButton>
        </AuthForm>
        {mfaMethods.includes('recovery_code') && (
          <button type="button" className="link-button auth-switch" disabled={locked} onClick={switchMethod}>
            {t(method === 'totp' ? 'auth.mfa.useRecovery' : 'auth.mfa.useApp')}
          </button>
        )}
        <AuthFoot action={t('common.backToSignIn')} onAction={() => void backToSignIn()} disabled={locked} />
      </AuthCard>
    </AuthLayout>
  );
}
