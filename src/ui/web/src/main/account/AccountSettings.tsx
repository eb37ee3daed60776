import { Button } from '../../shared/controls';
import { useI18n } from '../../shared/i18n/useI18n';
import { useAuth } from '../auth/AuthProvider';
import { LegalDocumentLinks } from '../legal/LegalDocumentLinks';
import type { NavigateFn } from '../shell/PageHost';

/** The settings section "Account": who is signed in, the way to the account page, signing out. */
export function AccountSettingsSection({ onNavigate }: { onNavigate: NavigateFn }) {
  const { t } = useI18n();
  const { account, logout } = useAuth();
  return (
    <section className="kframe settings-panel" aria-label={t('settings.section.account')}>
      <h3 className="section-title">{account?.displayName || t('account.profile.fallbackName')}</h3>
      <p className="section-desc">{account?.email || t('account.profile.noEmail')}</p>
      <div className="settings-actions">
        <Button variant="secondary" size="sm" onClick={() => onNavigate('account')}>
          {t('settings.account.manage')}
        </Button>
        <Button variant="secondary" size="sm" onClick={() => void logout()}>
          {t('common.signOut')}
        </Button>
      </div>
    </section>
  );
}

/** The settings section "Privacy": the built-in Terms of Use and Privacy Policy with their versions. */
export function PrivacySettingsSection() {
  const { t } = useI18n();
  return (
    <section className="kframe settings-panel" aria-label={t('settings.section.privacy')}>
      <h3 className="section-title">{t('settings.section.privacy')}</h3>
      <LegalDocumentLinks />
    </section>
  );
}
