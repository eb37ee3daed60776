import type { ReactNode } from 'react';
import { useI18n } from '../../shared/i18n/useI18n';
import { InterfaceCard } from './InterfaceCard';
import { LogsCard } from './LogsCard';
import { SETTINGS_SECTIONS, type SettingsSection } from './sectionStore';
import { VersionCard } from './VersionCard';

/** Bodies of the sections that other parts of the launcher fill in. */
export type SectionBodies = Partial<Record<SettingsSection, ReactNode>>;

/** The settings page; the shell holds the current section, so it lasts as long as the shell. */
export function SettingsPage({
  section: current,
  onSection,
  bodies = {},
}: {
  section: SettingsSection;
  onSection: (section: SettingsSection) => void;
  bodies?: SectionBodies;
}) {
  const { t } = useI18n();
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
              onClick={() => onSection(s)}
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
