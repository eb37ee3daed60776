import { useId } from 'react';
import { Dropdown, Segmented, Switch } from '../../shared/controls';
import { useI18n } from '../../shared/i18n/useI18n';
import { automaticLocale, chooseLanguage } from '../../shared/i18n/languageState';
import { LANGUAGE_NAMES, LANGUAGES } from '../../shared/i18n/languages';
import { uiPrefs, type Scale, type SidebarLayout } from '../../shared/prefs/uiPrefs';
import { useStore } from '../../shared/prefs/useStore';
import { systemName } from '../../shared/errors/messages';

function Row({ titleId, title, desc, children }: { titleId: string; title: string; desc: string; children: React.ReactNode }) {
  return (
    <div className="section section-row settings-row">
      <div className="min-w-0">
        <h3 id={titleId} className="section-title">
          {title}
        </h3>
        <p className="section-desc">{desc}</p>
      </div>
      <div className="section-actions">{children}</div>
    </div>
  );
}

export function InterfaceCard() {
  const { t, preference } = useI18n();
  const prefs = useStore(uiPrefs);
  const ids = { language: useId(), size: useId(), sidebar: useId(), motion: useId() };
  // The system whose display language and motion setting these follow.
  const system = systemName();
  const languageOptions = [
    { value: 'auto', label: t('settings.languageAuto', { language: LANGUAGE_NAMES[automaticLocale()] }) },
    ...LANGUAGES.map((l) => ({ value: l, label: LANGUAGE_NAMES[l] })),
  ];
  return (
    <section className="glass card reveal settings-card" style={{ '--i': 1 } as React.CSSProperties} aria-label={t('settings.interface')}>
      <Row titleId={ids.language} title={t('settings.language')} desc={t('settings.languageDesc', { system })}>
        <Dropdown
          className="language-dropdown"
          labelledBy={ids.language}
          value={preference}
          options={languageOptions}
          onChange={chooseLanguage}
        />
      </Row>
      <Row titleId={ids.size} title={t('settings.size')} desc={t('settings.sizeDesc')}>
        <Segmented<Scale>
          labelledBy={ids.size}
          value={prefs.scale}
          onChange={(scale) => uiPrefs.update({ scale })}
          options={[
            { value: 0.85, label: t('settings.size.small') },
            { value: 0.92, label: t('settings.size.medium') },
            { value: 1, label: t('settings.size.large') },
          ]}
        />
      </Row>
      <Row titleId={ids.sidebar} title={t('settings.sidebar')} desc={t('settings.sidebarDesc')}>
        <Segmented<SidebarLayout>
          labelledBy={ids.sidebar}
          value={prefs.sidebar}
          onChange={(sidebar) => uiPrefs.update({ sidebar })}
          options={[
            { value: 'auto', label: t('settings.sidebar.auto') },
            { value: 'expanded', label: t('settings.sidebar.expanded') },
            { value: 'compact', label: t('settings.sidebar.compact') },
          ]}
        />
      </Row>
      <Row titleId={ids.motion} title={t('settings.motion')} desc={t('settings.motionDesc', { system })}>
        <Switch
          labelledBy={ids.motion}
          checked={prefs.motion === 'reduced'}
          onChange={(on) => uiPrefs.update({ motion: on ? 'reduced' : 'full' })}
        />
      </Row>
    </section>
  );
}
