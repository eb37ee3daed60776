import { Button } from '../../shared/controls';
import { useI18n } from '../../shared/i18n/useI18n';
import { AuthCard, AuthLayout } from './AuthLayout';
import { useAuth } from './AuthProvider';

// The least the gate shows until the sign-in screens of the account flows arrive: which step the
// player is at, any error, and a way back.

export function SignInScreen({ onCreateAccount }: { onCreateAccount: () => void }) {
  const { t } = useI18n();
  const { authError, notice } = useAuth();
  return (
    <AuthLayout>
      <AuthCard title={t('auth.signIn.title')} subtitle={t('auth.signIn.unavailable')}>
        {notice ? <p className="section-desc">{t(notice)}</p> : null}
        {authError ? (
          <p className="status-bad" role="alert">
            {authError}
          </p>
        ) : null}
        <Button variant="secondary" block onClick={onCreateAccount}>
          {t('auth.signIn.createAccount')}
        </Button>
      </AuthCard>
    </AuthLayout>
  );
}

export function RegisterScreen({ onBackToLogin }: { onBackToLogin: () => void }) {
  const { t } = useI18n();
  return (
    <AuthLayout>
      <AuthCard title={t('auth.register.title')} subtitle={t('auth.signIn.unavailable')}>
        <Button variant="secondary" block onClick={onBackToLogin}>
          {t('auth.register.back')}
        </Button>
      </AuthCard>
    </AuthLayout>
  );
}

/** A sign-in step whose own screen is not in this launcher yet: the player can go back. */
export function PendingStepScreen({ onBack }: { onBack?: () => void }) {
  const { t } = useI18n();
  const { backToSignIn, logout, status } = useAuth();
  const back = onBack ?? (() => void (status === 'signedIn' ? logout() : backToSignIn()));
  return (
    <AuthLayout>
      <AuthCard title={t('auth.step.title')} subtitle={t('auth.signIn.unavailable')}>
        <Button variant="secondary" block onClick={back}>
          {t('auth.register.back')}
        </Button>
      </AuthCard>
    </AuthLayout>
  );
}
