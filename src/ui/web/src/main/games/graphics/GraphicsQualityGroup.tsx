import { useI18n } from '../../../shared/i18n/useI18n';
import { LEVELS, QUALITY_GROUPS, overall_quality, type Graphics } from '../graphicsForm';
import { Group, Row } from './GraphicsLayout';
import { Choice, option, type GroupProps } from './graphicsControls';

/** The overall preset and the level of each quality group (the preset sets them all; "custom" when they differ). */
export function GraphicsQualityGroup({ form, locked, edit }: GroupProps) {
  const { t } = useI18n();
  const quality = overall_quality(form);
  const levelOptions = LEVELS.map((l) => option(l, t(`graphics.level.${l}`)));
  const presetOptions = quality === 'custom' ? [...levelOptions, option('custom', t('graphics.level.custom'))] : levelOptions;
  return (
    <Group title={t('graphics.group.quality')}>
      <Row label={t('graphics.preset')} hint={t('graphics.presetHint')}>
        {(id) => (
          <Choice
            labelledBy={id}
            value={quality}
            options={presetOptions}
            locked={locked}
            onChange={(v) => {
              if (v === 'custom') return;
              edit(Object.fromEntries(QUALITY_GROUPS.map((g) => [g, v])) as Graphics);
            }}
          />
        )}
      </Row>
      {QUALITY_GROUPS.map((g) => (
        <Row key={g} label={t(`graphics.${g}`)}>
          {(id) => <Choice labelledBy={id} value={form[g] ?? null} options={levelOptions} locked={locked} onChange={(v) => edit({ [g]: v })} />}
        </Row>
      ))}
    </Group>
  );
}
