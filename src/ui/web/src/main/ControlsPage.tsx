import { useState } from 'react';
import { BrandMark, Banner, Button, Dialog, Dropdown, Field, PasswordToggle, Segmented, Switch } from '../shared/controls';
import { useI18n } from '../shared/i18n/useI18n';
import { LANGUAGE_NAMES, LANGUAGES } from '../shared/i18n/languages';

/** Every shared control in its states on one page, for looking at the theme as a whole. */
export function ControlsPage({ dialogOpen = false }: { dialogOpen?: boolean }) {
  const { t } = useI18n();
  const [shown, setShown] = useState(false);
  const [on, setOn] = useState(true);
  const [size, setSize] = useState(0.92);
  const [lang, setLang] = useState<string>('de');
  const [dialog, setDialog] = useState(dialogOpen);
  return (
    <div className="page-area">
      <div className="subpage">
        <div className="subpage-inner controls-page">
          <div className="section-row">
            <BrandMark size={48} />
            <BrandMark variant="logo" />
            <h1 className="page-title">QUILLMOR</h1>
          </div>
          <section className="glass card section" aria-label="buttons">
            <div className="controls-row">
              <Button>{t('common.save')}</Button>
              <Button variant="secondary">{t('common.cancel')}</Button>
              <Button variant="ghost">{t('common.close')}</Button>
              <Button variant="danger">{t('about.banner.dismiss')}</Button>
              <Button variant="discord">Discord</Button>
              <Button variant="google">Google</Button>
              <Button loading />
              <Button size="sm">{t('settings.size.small')}</Button>
              <Button size="lg">{t('settings.size.large')}</Button>
              <Button disabled>{t('common.save')}</Button>
            </div>
          </section>
          <section className="glass card section" aria-label="fields">
            <div className="controls-grid">
              <Field label={t('settings.language')} placeholder={t('about.dropdown.choose')} hint={t('settings.languageDesc')} />
              <Field label={t('settings.sessionLogs')} defaultValue="C:\Logs" error={t('settings.copyFailed')} />
              <Field
                label={t('about.field.showPassword')}
                type={shown ? 'text' : 'password'}
                defaultValue="correct horse"
                rightAdornment={<PasswordToggle shown={shown} onToggle={() => setShown((s) => !s)} />}
              />
              <Dropdown
                label={t('settings.language')}
                value={lang}
                onChange={setLang}
                options={LANGUAGES.map((l) => ({ value: l, label: LANGUAGE_NAMES[l], tag: l === 'en' ? { tone: 'official', text: 'EN' } : undefined }))}
                actions={[{ value: 'more', label: t('settings.version.check') }]}
              />
            </div>
          </section>
          <section className="glass card section" aria-label="banners">
            <div className="controls-stack">
              <Banner>{t('error.genericRetry')}</Banner>
              <Banner tone="success" onDismiss={() => undefined}>{t('settings.copied')}</Banner>
              <Banner tone="muted">{t('settings.notifications.soon')}</Banner>
            </div>
          </section>
          <section className="glass card section glow" aria-label="toggles">
            <div className="controls-row">
              <Switch checked={on} onChange={setOn} label={t('settings.motion')} />
              <Segmented
                value={size}
                onChange={setSize}
                options={[
                  { value: 0.85, label: t('settings.size.small') },
                  { value: 0.92, label: t('settings.size.medium') },
                  { value: 1, label: t('settings.size.large') },
                ]}
              />
              <span className="chip good">online</span>
              <span className="chip warn">busy</span>
              <span className="chip bad">down</span>
              <span className="kbadge gold">founder</span>
              <span className="status-dot online" />
              <span className="spinner" />
              <button type="button" className="kbtn kbtn-primary" onClick={() => setDialog(true)}>
                {t('settings.version.check')}
              </button>
            </div>
            <div className="loader-bar" />
            <div className="kbar"><span style={{ width: '62%' }} /></div>
          </section>
          {dialog && (
            <Dialog
              title={t('settings.version.title')}
              onClose={() => setDialog(false)}
              footer={<Button onClick={() => setDialog(false)}>{t('common.close')}</Button>}
            >
              {t('settings.version.upToDate')}
            </Dialog>
          )}
        </div>
      </div>
    </div>
  );
}
