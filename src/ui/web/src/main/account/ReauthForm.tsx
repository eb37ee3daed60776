import { useState } from 'react';
import { accountApi, type Proof } from '../../shared/api';
import { Button } from '../../shared/controls';
import { useI18n } from '../../shared/i18n/useI18n';
import { useAuthAction } from '../auth/authAction';
import { AuthErrorBanner, CodeField, FactorCodeField, PasswordFields } from '../auth/FormParts';

/**
 * "Confirm it's you": the password, or a code e-mailed to an account without one, and the second
 * factor when it is on. The core keeps the elevated access; this form stores nothing.
 */
export function ReauthForm({
  hasPassword,
  mfaEnabled,
  reason,
  onDone,
  onCancel,
}: {
  hasPassword: boolean;
  mfaEnabled: boolean;
  reason?: string;
  onDone: () => void;
  onCancel: () => void;
}) {
  const { t } = useI18n();
  const [password, setPassword] = useState('');
  const [code, setCode] = useState('');
  const [codeSent, setCodeSent] = useState(false);
  const [factor, setFactor] = useState('');
  const { busy, error, retry, run } = useAuthAction();
  const locked = busy !== null;
  const empty = hasPassword ? password === '' : code === '';

  const confirm = () => {
    const proof: Proof = hasPassword ? { method: 'password', password } : { method: 'emailCode', code };
    void run('confirm', async (withCaptcha) => {
      await accountApi.reauthenticate(proof, mfaEnabled ? factor.trim() : null, withCaptcha);
      onDone();
    });
  };

  return (
    <form
      className="reauth-form"
      noValidate
      onSubmit={(e) => {
        e.preventDefault();
        if (!empty && !locked) confirm();
      }}
    >
      <p className="section-desc">{reason ?? t('account.reauth.prompt')}</p>
      <AuthErrorBanner error={error} retry={retry} />
      {hasPassword ? (
        <PasswordFields value={password} onChange={setPassword} autoComplete="current-password" disabled={locked} />
      ) : (
        <>
          <Button
            variant="secondary"
            size="sm"
            loading={busy === 'send'}
            disabled={locked}
            onClick={() =>
              void run('send', async () => {
                await accountApi.sendReauthCode();
                setCodeSent(true);
              })
            }
          >
            {t(codeSent ? 'auth.code.resend' : 'auth.link.sendCode')}
          </Button>
          <CodeField value={code} onChange={setCode} disabled={locked || !codeSent} />
        </>
      )}
      {mfaEnabled && (
        <FactorCodeField value={factor} onChange={setFactor} disabled={locked} />
      )}
      <div className="name-form-actions">
        <Button type="submit" loading={busy === 'confirm'} disabled={empty || locked}>
          {t('account.reauth.confirm')}
        </Button>
        <Button variant="ghost" onClick={onCancel} disabled={locked}>
          {t('common.cancel')}
        </Button>
      </div>
    </form>
  );
}
