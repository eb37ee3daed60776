import { useEffect, useState } from 'react';
import { accountApi, type IdentityProvider } from '../../shared/api';
import { Banner, Button } from '../../shared/controls';
import { useI18n } from '../../shared/i18n/useI18n';
import { useAuth } from '../auth/AuthProvider';
import { readConsent, readSession, stringList, type ConsentInput } from '../auth/authTypes';
import { providerLabelKey } from '../auth/ProviderButtons';
import { nameCooldownUntil } from './displayName';
import { DisplayNameForm } from './DisplayNameForm';
import { ReauthForm } from './ReauthForm';
import type { ActionRunner } from './useActionRunner';

export function DisplayNameCard({ formOpen, setFormOpen }: { formOpen: boolean; setFormOpen: (open: boolean) => void }) {
  const { t, formatDate } = useI18n();
  const { account } = useAuth();
  const [saved, setSaved] = useState<string | null>(null);
  const cooldown = nameCooldownUntil(account?.displayNameChangeAvailableAt);
  const open = formOpen && cooldown === null;
  return (
    <section className="kframe settings-panel account-card" aria-label={t('account.name.title')}>
      <h3 className="section-title">{t('account.name.title')}</h3>
      <p className="account-name-current">{account?.displayName || t('account.profile.fallbackName')}</p>
      <p className="section-desc">{t('account.name.shownIn')}</p>
      {cooldown && <p className="section-desc">{t('account.name.nextChange', { date: formatDate(cooldown, { dateStyle: 'medium' }) })}</p>}
      {saved && !open && <Banner tone="success">{t('account.name.saved', { name: saved })}</Banner>}
      {open ? (
        <DisplayNameForm
          onSaved={(name) => {
            setSaved(name);
            setFormOpen(false);
          }}
          onCancel={() => setFormOpen(false)}
        />
      ) : (
        <Button
          variant="secondary"
          size="sm"
          disabled={!account || cooldown !== null}
          onClick={() => {
            setSaved(null);
            setFormOpen(true);
          }}
        >
          {t('account.name.change')}
        </Button>
      )}
    </section>
  );
}

export function AccountStatusCard() {
  const { t, formatDate } = useI18n();
  const { accountCheckedAt, accountRefreshError } = useAuth();
  return (
    <section className="kframe settings-panel account-card" aria-label={t('account.status.label')}>
      <h3 className="section-title">{t('account.status.active')}</h3>
      <p className="section-desc" aria-live="polite">
        {accountCheckedAt !== null
          ? t('account.status.confirmedAt', { time: formatDate(new Date(accountCheckedAt), { hour: 'numeric', minute: '2-digit' }) })
          : t('account.status.waiting')}
      </p>
      {accountRefreshError && <p className="status-bad">{accountRefreshError}</p>}
    </section>
  );
}

const PROVIDERS: readonly IdentityProvider[] = ['google', 'discord'];

export function MethodsCard({ runner }: { runner: ActionRunner }) {
  const { t } = useI18n();
  const { account, applySession } = useAuth();
  const identities = stringList(account?.identities);
  const apply = (reply: unknown) => {
    const session = readSession(reply);
    if (session) applySession(session);
  };
  return (
    <section className="kframe settings-panel account-card" aria-label={t('account.methods.label')}>
      <h3 className="section-title">{t('account.methods.label')}</h3>
      {runner.notice && <Banner tone="success">{runner.notice}</Banner>}
      {runner.error && <Banner tone="danger">{runner.error}</Banner>}
      {runner.waiting && account && (
        <ReauthForm
          hasPassword={account.hasPassword !== false}
          mfaEnabled={account.mfaEnabled === true}
          onDone={runner.reauthDone}
          onCancel={runner.reauthCancel}
        />
      )}
      <ul className="method-rows">
        {PROVIDERS.map((p) => {
          const label = t(providerLabelKey(p));
          const linked = identities.includes(p);
          return (
            <li key={p} className="method-row">
              <span>{t(linked ? 'account.methods.linked' : 'account.methods.notLinked', { provider: label })}</span>
              <Button
                variant="secondary"
                size="sm"
                loading={runner.running === p}
                disabled={runner.running !== null}
                onClick={() =>
                  void runner.start(
                    linked
                      ? { name: p, run: async () => apply(await accountApi.unlinkIdentity(p)), notice: t('account.methods.unlinkedNotice', { provider: label }) }
                      : { name: p, run: async () => apply(await accountApi.linkIdentity(p)), notice: t('account.methods.linkedNotice', { provider: label }) },
                  )
                }
              >
                {t(linked ? 'account.methods.unlink' : 'account.methods.link', { provider: label })}
              </Button>
            </li>
          );
        })}
      </ul>
      <p className="section-desc">{t('account.methods.unlinkNote')}</p>
    </section>
  );
}

export function TermsCard() {
  const { t } = useI18n();
  const [versions, setVersions] = useState<ConsentInput | null>(null);
  useEffect(() => {
    let live = true;
    accountApi.legalDocuments().then(
      (reply) => live && setVersions(readConsent(reply)),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);
  const open = (document: 'terms' | 'privacy') => void accountApi.openLegalDocument(document).catch(() => undefined);
  return (
    <section className="kframe settings-panel account-card" aria-label={t('account.terms.label')}>
      <h3 className="section-title">{t('account.terms.label')}</h3>
      <p className="section-desc">
        {versions ? t('auth.consent.versions', { terms: versions.termsVersion, privacy: versions.privacyVersion }) : t('account.terms.current')}
      </p>
      <div className="settings-actions">
        <Button variant="secondary" size="sm" disabled={!versions} onClick={() => open('terms')}>
          {t('account.terms.openTerms')}
        </Button>
        <Button variant="secondary" size="sm" disabled={!versions} onClick={() => open('privacy')}>
          {t('account.terms.openPrivacy')}
        </Button>
      </div>
    </section>
  );
}

export function SessionsCard({ runner }: { runner: ActionRunner }) {
  const { t } = useI18n();
  const { logout, logoutAll } = useAuth();
  return (
    <section className="kframe settings-panel account-card" aria-label={t('account.sessions.label')}>
      <h3 className="section-title">{t('account.sessions.label')}</h3>
      <p className="section-desc">{t('account.sessions.explain')}</p>
      <div className="settings-actions">
        <Button variant="secondary" size="sm" onClick={() => void logout()}>
          {t('common.signOut')}
        </Button>
        <Button
          variant="danger"
          size="sm"
          loading={runner.running === 'everywhere'}
          disabled={runner.running !== null}
          onClick={() => void runner.start({ name: 'everywhere', run: logoutAll })}
        >
          {t('account.sessions.everywhere')}
        </Button>
      </div>
    </section>
  );
}
