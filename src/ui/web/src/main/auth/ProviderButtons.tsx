import { useEffect, useRef, useState } from 'react';
import { useLiveRef } from '../../shared/hooks/useLiveRef';
import type { IdentityProvider } from '../../shared/api';
import { Button } from '../../shared/controls';
import { useI18n } from '../../shared/i18n/useI18n';
import type { ConsentInput } from './authTypes';
import { useAuth } from './AuthProvider';
import { MutedBanner } from './FormParts';

export const providerLabelKey = (provider: string): string =>
  provider === 'google' ? 'auth.provider.google' : 'auth.provider.discord';

/** "Finish in your browser" with a way to give up the browser sign-in. */
export function FinishInBrowser({ provider }: { provider: string }) {
  const { t } = useI18n();
  const { cancelOAuth } = useAuth();
  return (
    <MutedBanner>
      {t('auth.oauth.finishInBrowser', { provider: t(providerLabelKey(provider)) })}{' '}
      <button type="button" className="link-button" onClick={() => void cancelOAuth()}>
        {t('common.cancel')}
      </button>
    </MutedBanner>
  );
}

const PROVIDERS: ReadonlyArray<{ id: IdentityProvider; label: string; busy: string }> = [
  { id: 'google', label: 'auth.login.google', busy: 'auth.login.openingGoogle' },
  { id: 'discord', label: 'auth.login.discord', busy: 'auth.login.openingDiscord' },
];

/**
 * Sign-in with Google or Discord. `prepare` answers the consent to send, or false to stop; a
 * failure goes to `onError` with a retry of the same press through the captcha flow.
 */
export function ProviderButtons({
  disabled = false,
  prepare,
  firstRun = false,
  onError,
}: {
  disabled?: boolean;
  prepare?: () => ConsentInput | false;
  firstRun?: boolean;
  onError: (error: unknown, retry: () => void) => void;
}) {
  const { t } = useI18n();
  const { startOAuth } = useAuth();
  const [busy, setBusy] = useState<IdentityProvider | null>(null);
  const live = useLiveRef();

  const press = async (provider: IdentityProvider, withCaptcha: boolean) => {
    let consent: ConsentInput | null = null;
    if (prepare) {
      const prepared = prepare();
      if (prepared === false) return;
      consent = prepared;
    }
    setBusy(provider);
    try {
      await startOAuth(provider, consent, withCaptcha);
    } catch (e) {
      if (live.current) onError(e, () => void press(provider, true));
    } finally {
      if (live.current) setBusy(null);
    }
  };

  return (
    <div className={firstRun ? 'provider-buttons first-run-choice' : 'provider-buttons'}>
      {busy && <FinishInBrowser provider={busy} />}
      {PROVIDERS.map((p) => (
        <Button
          key={p.id}
          variant={p.id}
          size="lg"
          block
          loading={busy === p.id}
          loadingLabel={t(p.busy)}
          disabled={disabled || busy !== null}
          onClick={() => void press(p.id, false)}
        >
          {t(p.label)}
        </Button>
      ))}
    </div>
  );
}
