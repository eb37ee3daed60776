import { useState } from 'react';
import type { Proof } from '../../shared/api';
import { useI18n } from '../../shared/i18n/useI18n';
import { isRateLimited } from './accountErrors';
import { useAuthAction } from './authAction';
import { AuthCard, AuthLayout } from './AuthLayout';
import { useAuth } from './AuthProvider';
import { ResendButton } from './EmailCodeScreen';
import { AuthErrorBanner, AuthFoot, AuthForm, CodeField, FactorCodeField, MutedBanner, PasswordFields, SubmitButton } from './FormParts';
import { CODE_LENGTH, isCompleteCode } from './inputRules';
import { providerLabelKey } from './ProviderButtons';
import { useResendCooldown } from './useResendCooldown';

type Method = 'password' | 'email_code';

export function LinkConfirmScreen() {
  const { t } = useI18n();
  const { link, confirmLink, sendLinkEmailCode, backToSignIn } = useAuth();
  const provider = t(providerLabelKey(link?.provider ?? ''));
  const methods = link && link.methods.length > 0 ? link.methods : ['password'];
  const [method, setMethod] = useState<Method>(methods.includes('password') ? 'password' : 'email_code');
  const [password, setPassword] = useState('');
  const [code, setCode] = useState('');
  const [codeSent, setCodeSent] = useState(false);
  const [factor, setFactor] = useState('');
  const cooldown = useResendCooldown(false);
  const { busy, error, retry, run, setError } = useAuthAction();
  const locked = busy !== null;
  const mfaRequired = link?.mfaRequired === true;

  const sendCode = () =>
    void run(
      'send',
      async () => {
        await sendLinkEmailCode();
        setCodeSent(true);
        cooldown.start();
      },
      (e) => {
        if (isRateLimited(e)) cooldown.startAfterRateLimit(e);
        return false;
      },
    );

  const submit = () => {
    if (method === 'password' && password === '') return setError(t('auth.link.passwordMissing'));
    if (method === 'email_code' && !isCompleteCode(code)) return setError(t('auth.code.incomplete', { count: CODE_LENGTH }));
    const second = factor.trim();
    if (mfaRequired && [...second].length < 6) return setError(t('auth.mfa.incomplete'));
    const proof: Proof = method === 'password' ? { method: 'password', password } : { method: 'emailCode', code };
    void run('confirm', (withCaptcha) => confirmLink(proof, mfaRequired ? second : null, withCaptcha));
  };

  return (
    <AuthLayout>
      <AuthCard title={t('auth.link.title', { provider })} subtitle={t('auth.link.subtitle', { provider, address: link?.emailMasked ?? t('common.yourEmail') })}>
        <AuthErrorBanner error={error} retry={retry} />
        {methods.includes('email_code') && <MutedBanner>{t('auth.link.emailCodeWarning')}</MutedBanner>}
        <AuthForm onSubmit={submit}>
          {methods.length > 1 && (
            <fieldset className="auth-methods" disabled={locked}>
              <legend className="field-label">{t('auth.link.methodLabel')}</legend>
              {(['password', 'email_code'] as const)
                .filter((m) => methods.includes(m))
                .map((m) => (
                  <label key={m} className="check">
                    <input type="radio" name="link-method" checked={method === m} onChange={() => { setMethod(m); setError(null); }} />
                    <span>{t(m === 'password' ? 'auth.link.usePassword' : 'auth.link.useEmailCode')}</span>
                  </label>
                ))}
            </fieldset>
          )}
          {method === 'password' ? (
            <PasswordFields value={password} onChange={setPassword} autoComplete="current-password" disabled={locked} />
          ) : (
            <>
              <ResendButton
                seconds={cooldown.seconds}
                busy={busy === 'send'}
                disabled={locked}
                label={t(codeSent ? 'auth.code.resend' : 'auth.link.sendCode')}
                onClick={sendCode}
              />
              <CodeField value={code} onChange={setCode} disabled={locked || !codeSent} />
            </>
          )}
          {mfaRequired && (
            <FactorCodeField value={factor} onChange={setFactor} disabled={locked} />
          )}
          <SubmitButton busy={busy === 'confirm'} busyLabel={t('auth.link.linking')} disabled={locked}>
            {t('auth.link.confirm', { provider })}
          </SubmitButton>
        </AuthForm>
        <AuthFoot action={t('common.backToSignIn')} onAction={() => void backToSignIn()} disabled={locked} />
      </AuthCard>
    </AuthLayout>
  );
}
