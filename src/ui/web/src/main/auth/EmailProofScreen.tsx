import { useState } from 'react';
import { accountApi } from '../../shared/api';
import { Banner, Button } from '../../shared/controls';
import { useI18n } from '../../shared/i18n/useI18n';
import { SupportLinks } from '../support/SupportLinks';
import { errorCode } from './accountErrors';
import { useAuthAction } from './authAction';
import { AuthCard, AuthLayout } from './AuthLayout';
import { useAuth } from './AuthProvider';
import { readSession } from './authTypes';
import { AuthErrorBanner, AuthFoot, AuthForm, CodeField, EmailField, NewPasswordFields, PasswordFields, SubmitButton } from './FormParts';
import { CODE_LENGTH, isCompleteCode, isEmail, passwordProblem } from './inputRules';

/** A refusal saying only support can finish this account. */
function isSupportOnly(e: unknown): boolean {
  const details = (e as { details?: { reason?: unknown } } | null)?.details;
  return errorCode(e) === 'AUTH_SESSION_RESTRICTED' && details?.reason === 'support_only';
}

/** An account taken over from the game's own server: prove an e-mail address and set a password. */
export function EmailProofScreen() {
  const { t } = useI18n();
  const { account, viaProvider, applySession, logout } = useAuth();
  const [supportOnly, setSupportOnly] = useState(false);
  const [address, setAddress] = useState(account?.pendingEmail ?? account?.email ?? '');
  const [codePending, setCodePending] = useState(typeof account?.pendingEmail === 'string' && account.pendingEmail !== '');
  const [code, setCode] = useState('');
  const [current, setCurrent] = useState('');
  const [password, setPassword] = useState('');
  const [confirmation, setConfirmation] = useState('');
  const { busy, error, retry, run, setError } = useAuthAction();
  const locked = busy !== null;
  const verified = account?.emailVerified === true;
  const shownAddress = account?.pendingEmail || address.trim();

  const onFailure = (e: unknown) => {
    if (!isSupportOnly(e)) return false;
    setSupportOnly(true);
    return true;
  };
  const apply = (reply: unknown) => {
    const session = readSession(reply);
    if (session) applySession(session);
  };

  const sendCode = () => {
    const trimmed = address.trim();
    if (!isEmail(trimmed)) return setError(t('auth.register.invalidEmail'));
    void run(
      'send',
      async () => {
        await accountApi.requestEmailChange(trimmed);
        setAddress(trimmed);
        setCodePending(true);
      },
      onFailure,
    );
  };
  const confirmCode = () => {
    if (!isCompleteCode(code)) return setError(t('auth.code.incomplete', { count: CODE_LENGTH }));
    void run('confirm', async () => apply(await accountApi.confirmEmail(code)), onFailure);
  };
  const setNewPassword = () => {
    const problem = passwordProblem(password, confirmation);
    if (problem) return setError(t(problem));
    void run('password', async (withCaptcha) => apply(await accountApi.changePassword(current, password, null, withCaptcha)), onFailure);
  };
  const recheck = () => void run('recheck', async () => apply(await accountApi.refreshAccount()), onFailure);

  const subtitle = supportOnly
    ? 'auth.restricted.supportOnlySubtitle'
    : viaProvider
      ? 'auth.restricted.oauthSubtitle'
      : 'auth.restricted.subtitle';

  let body;
  if (supportOnly) {
    body = (
      <>
        <Banner tone="muted">{t('auth.restricted.supportOnly')}</Banner>
        <SupportLinks compact />
      </>
    );
  } else if (viaProvider) {
    body = (
      <>
        <AuthErrorBanner error={error} />
        <Banner tone="muted">{t('auth.restricted.oauthNoPassword')}</Banner>
        <Button variant="secondary" block loading={busy === 'recheck'} onClick={recheck}>
          {t('auth.restricted.recheck')}
        </Button>
      </>
    );
  } else {
    body = (
      <>
        <ol className="auth-steps">
          <li data-done={verified ? 'true' : undefined}>{t('auth.restricted.stepEmail')}</li>
          <li aria-current={verified ? 'step' : undefined}>{t('auth.restricted.stepPassword')}</li>
        </ol>
        <AuthErrorBanner error={error} retry={verified ? retry : null} />
        {!verified && !codePending && (
          <AuthForm onSubmit={sendCode}>
            <EmailField value={address} onChange={setAddress} disabled={locked} />
            <p className="field-hint">{t('auth.restricted.emailHint')}</p>
            <SubmitButton busy={busy === 'send'} busyLabel={t('auth.code.sending')} disabled={locked}>
              {t('auth.link.sendCode')}
            </SubmitButton>
          </AuthForm>
        )}
        {!verified && codePending && (
          <AuthForm onSubmit={confirmCode}>
            <p className="auth-lead">{t('auth.code.subtitle', { count: CODE_LENGTH, address: shownAddress || t('common.yourEmail') })}</p>
            <CodeField value={code} onChange={setCode} disabled={locked} />
            <SubmitButton busy={busy === 'confirm'} busyLabel={t('auth.code.checking')} disabled={locked}>
              {t('auth.code.verify')}
            </SubmitButton>
            <button type="button" className="link-button" disabled={locked} onClick={() => { setCodePending(false); setCode(''); setError(null); }}>
              {t('auth.restricted.changeEmail')}
            </button>
          </AuthForm>
        )}
        {verified && (
          <AuthForm onSubmit={setNewPassword}>
            <PasswordFields value={current} onChange={setCurrent} label={t('auth.restricted.currentPassword')} autoComplete="current-password" disabled={locked} />
            <NewPasswordFields value={password} onChange={setPassword} confirmation={confirmation} onConfirmation={setConfirmation} disabled={locked} />
            <SubmitButton busy={busy === 'password'} busyLabel={t('auth.reset.savingPassword')} disabled={locked}>
              {t('auth.reset.setPassword')}
            </SubmitButton>
          </AuthForm>
        )}
      </>
    );
  }

  return (
    <AuthLayout>
      <AuthCard title={t('auth.restricted.title')} subtitle={t(subtitle)}>
        {body}
        <AuthFoot action={t('common.signOut')} onAction={() => void logout()} />
      </AuthCard>
    </AuthLayout>
  );
}
