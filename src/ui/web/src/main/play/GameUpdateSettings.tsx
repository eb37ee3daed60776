import { useId } from 'react';
import { CATALOG } from '../../shared/catalog';
import { Dropdown, Switch } from '../../shared/controls';
import { useI18n } from '../../shared/i18n/useI18n';
import { updatePrefs } from '../../shared/prefs/updatePrefs';
import { useStore } from '../../shared/prefs/useStore';

const CHOICES = ['inherit', 'on', 'off'] as const;

/**
 * The games' automatic updates in the settings' download section: the default for every game and
 * each live game's own choice. A change is stored at once; the update watcher hands the game's
 * effective choice to the core.
 */
export function GameUpdateSettings() {
  const { t } = useI18n();
  const games = CATALOG.filter((g) => g.section === 'live').map((g) => ({ id: g.id, name: t(g.nameKey) }));
  const prefs = useStore(updatePrefs);
  const ids = { title: useId(), games: useId(), perGame: useId() };
  const options = CHOICES.map((c) => ({ value: c, label: t(`settings.updates.${c}`) }));
  return (
    <section className="kframe settings-panel game-update-settings" aria-labelledby={ids.title}>
      <h3 id={ids.title} className="section-title">
        {t('settings.updates.title')}
      </h3>
      <div className="section section-row settings-row">
        <div className="min-w-0">
          <h4 id={ids.games} className="section-title">
            {t('settings.updates.games')}
          </h4>
          <p className="section-desc">{t('settings.updates.gamesDesc')}</p>
        </div>
        <div className="section-actions">
          <Switch labelledBy={ids.games} checked={prefs.gamesAutoUpdate} onChange={(gamesAutoUpdate) => updatePrefs.update({ gamesAutoUpdate })} />
        </div>
      </div>
      <div className="section">
        <h4 id={ids.perGame} className="section-title">
          {t('settings.updates.perGame')}
        </h4>
        <p className="section-desc">{t('settings.updates.perGameDesc')}</p>
        {games.map((g) => (
          <div key={g.id} className="section-row settings-row per-game-row">
            <span className="per-game-name">{g.name}</span>
            <Dropdown
              label={`${t('settings.updates.perGame')}: ${g.name}`}
              value={prefs.perGame[g.id] ?? 'inherit'}
              options={options}
              onChange={(v) => updatePrefs.setGame(g.id, v as (typeof CHOICES)[number])}
            />
          </div>
        ))}
      </div>
    </section>
  );
}
