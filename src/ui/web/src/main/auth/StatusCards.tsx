import type { ReactNode } from 'react';
import { BrandMark, Button } from '../../shared/controls';
import { useI18n } from '../../shared/i18n/useI18n';
import { AuthCard, AuthLayout } from './AuthLayout';
import { useAuth } from './AuthProvider';

export function StatusCard({ title, busy, children }: { title: string; busy?: boolean; children?: ReactNode }) {
  return (
    <AuthLayout>
      <AuthCard
        className="status-card"
        icon={
          <div className="status-mark">
            <BrandMark variant="mark" size={44} />
          </div>
        }
        title={title}
      >
        {children}
        {busy && <div className="loader-bar" role="progressbar" aria-label={title} />}
      </AuthCard>
    </AuthLayout>
  );
}

export function RestoringCard() {
  const { t } = useI18n();
  return (
    <StatusCard title={t('auth.status.restoring')} busy>
      <p className="section-desc">{t('auth.status.contactingNetwork')}</p>
    </StatusCard>
  );
}

export function RestoreFailedCard() {
  const { t } = useI18n();
  const { authError, retrySavedSession, logout } = useAuth();
  return (
    <StatusCard title={t('auth.status.savedTitle')}>
      <p className="section-desc">{authError ?? t('auth.status.savedNetwork')}</p>
      <p className="muted status-line">{t('auth.status.reconnecting')}</p>
      <div className="status-actions">
        <Button onClick={() => void retrySavedSession()}>{t('common.retry')}</Button>
        <Button variant="secondary" onClick={() => void logout()}>
          {t('auth.status.signInAgain')}
        </Button>
      </div>
    </StatusCard>
  );
}

export function ActionNeededScreen() {
  const { t } = useI18n();
  const { logout } = useAuth();
  return (
    <AuthLayout>
      <AuthCard title={t('auth.actionNeeded.title')} subtitle={t('auth.actionNeeded.subtitle')}>
        <Button variant="secondary" block onClick={() => void logout()}>
          {t('common.signOut')}
        </Button>
      </AuthCard>
    </AuthLayout>
  );
}
