import { useSyncExternalStore, type ReactNode } from 'react';
import { useI18n } from '../../shared/i18n/useI18n';
import { InterfaceCard } from './InterfaceCard';
import { LogsCard } from './LogsCard';
import { settingsSection, SETTINGS_SECTIONS, type SettingsSection } from './sectionStore';
import { VersionCard } from './VersionCard';

/** Bodies of the sections that other parts of the launcher fill in. */
export type SectionBodies = Partial<Record<SettingsSection, ReactNode>>;

export function SettingsPage({ bodies = {} }: { bodies?: SectionBodies }) {
  const { t } = useI18n();
  const current = useSyncExternalStore(settingsSection.subscribe, settingsSection.get, settingsSection.get);
  return (
    <div className="subpage settings-page">
      <div className="settings-layout">
        <nav className="kframe settings-nav" aria-label={t('settings.nav.aria')}>
          {SETTINGS_SECTIONS.map((s) => (
            <button
              key={s}
              type="button"
              className="settings-nav-item"
              aria-current={s === current ? 'page' : undefined}
              onClick={() => settingsSection.set(s)}
            >
              {t(`settings.section.${s}`)}
            </button>
          ))}
        </nav>
        <div className="settings-body">
          {current === 'general' && (
            <>
              <InterfaceCard />
              <LogsCard />
            </>
          )}
          {current === 'notifications' && (
            <section className="kframe settings-panel">
              <h3 className="section-title">{t('settings.section.notifications')}</h3>
              <p className="section-desc">{t('settings.notifications.soon')}</p>
            </section>
          )}
          {current !== 'general' && current !== 'notifications' && bodies[current]}
        </div>
        <VersionCard />
      </div>
    </div>
  );
}
