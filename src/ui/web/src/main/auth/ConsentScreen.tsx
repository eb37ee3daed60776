import { useEffect, useRef, useState } from 'react';
import { Button } from '../../shared/controls';
import { useI18n } from '../../shared/i18n/useI18n';
import { errorCode } from './accountErrors';
import { useAuthAction } from './authAction';
import { AuthCard, AuthLayout } from './AuthLayout';
import { useAuth } from './AuthProvider';
import { AuthErrorBanner, AuthFoot, ConsentChecks } from './FormParts';
import { FinishInBrowser, providerLabelKey } from './ProviderButtons';
import { useLegalVersions } from './useLegalVersions';

/**
 * The current Terms of Use and Privacy Policy to accept: after a provider sign-in that needs them
 * (`provider` set), or for a signed-in account whose consent is outdated.
 */
export function ConsentScreen({ provider }: { provider: string | null }) {
  const { t } = useI18n();
  const { acceptOAuthConsent, acceptConsents, recheckConsent, backToSignIn, logout } = useAuth();
  const legal = useLegalVersions();
  const [age, setAge] = useState(false);
  const [agree, setAgree] = useState(false);
  const { busy, error, retry, run } = useAuthAction();
  const locked = busy !== null;
  const label = provider ? t(providerLabelKey(provider)) : '';

  // A signed-in account may have accepted elsewhere since: ask the session once.
  const rechecked = useRef(false);
  useEffect(() => {
    if (provider || rechecked.current) return;
    rechecked.current = true;
    void recheckConsent();
  }, [provider, recheckConsent]);

  const accept = () => {
    const versions = legal.versions;
    if (!versions || !age || !agree) return;
    void run(
      'accept',
      (withCaptcha) => (provider ? acceptOAuthConsent(versions, withCaptcha) : acceptConsents(versions)),
      (e) => {
        if (provider && errorCode(e) === 'AUTH_CAPTCHA_REQUIRED') return false;
        // The service may have published newer documents: ask again from scratch.
        setAge(false);
        setAgree(false);
        legal.reload();
        return false;
      },
    );
  };

  return (
    <AuthLayout>
      <AuthCard title={t('auth.consent.title')} subtitle={t(provider ? 'auth.consent.signInSubtitle' : 'auth.consent.subtitle')}>
        <AuthErrorBanner error={error ?? legal.error} retry={error ? retry : null} />
        {!error && legal.error ? (
          <Button variant="secondary" size="sm" onClick={legal.reload}>
            {t('common.retry')}
          </Button>
        ) : null}
        {provider && busy === 'accept' ? <FinishInBrowser provider={provider} /> : null}
        <p className="auth-lead">{provider ? t('auth.consent.signInLead', { provider: label }) : t('auth.consent.lead')}</p>
        {legal.versions && (
          <p className="auth-versions muted">
            {t('auth.consent.versions', { terms: legal.versions.termsVersion, privacy: legal.versions.privacyVersion })}
          </p>
        )}
        <ConsentChecks age={age} agree={agree} onAge={setAge} onAgree={setAgree} disabled={locked || legal.versions === null} open={legal.open} />
        <Button block size="lg" loading={busy === 'accept'} disabled={locked || !age || !agree || legal.versions === null} onClick={accept}>
          {t('auth.consent.accept')}
        </Button>
        {provider ? (
          <AuthFoot action={t('auth.consent.signInDecline')} onAction={() => void backToSignIn()} disabled={locked} />
        ) : (
          <AuthFoot action={t('auth.consent.decline')} onAction={() => void logout()} />
        )}
      </AuthCard>
    </AuthLayout>
  );
}
