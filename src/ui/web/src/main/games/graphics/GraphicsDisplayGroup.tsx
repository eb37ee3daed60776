import { useI18n } from '../../../shared/i18n/useI18n';
import { CUSTOM_FRAME_RATE, FRAME_RATE_CHOICES, resolutionKey, resolution_choices, type Graphics } from '../graphicsForm';
import { Group, Row } from './GraphicsLayout';
import { Choice, Toggle, option, type GroupProps } from './graphicsControls';

/** The frame rate's own state: a listed limit, or the custom entry with its number field and what is typed there. */
export interface FrameRateEntry {
  customFps: boolean;
  setCustomFps: (on: boolean) => void;
  fpsDraft: string | null;
  setFpsDraft: (text: string | null) => void;
}

/** Display mode, resolution, vertical sync and the frame rate limit. */
export function GraphicsDisplayGroup({ view, form, locked, edit, customFps, setCustomFps, fpsDraft, setFpsDraft }: GroupProps & FrameRateEntry) {
  const { t } = useI18n();
  const controls = { form, locked, edit };

  const limit = form.frameRateLimit ?? 0;
  const listedLimit = limit === 0 || (FRAME_RATE_CHOICES as readonly number[]).includes(limit);
  const fpsValue = !customFps && listedLimit ? String(limit) : 'custom';
  const fpsOptions = [
    ...FRAME_RATE_CHOICES.map((f) => option(String(f), t('graphics.fpsValue', { fps: f }))),
    option('0', t('graphics.fpsUnlimited')),
    option('custom', t('graphics.fpsCustom')),
  ];
  const onFps = (v: string) => {
    if (v === 'custom') {
      setCustomFps(true);
      setFpsDraft(null);
      edit({ frameRateLimit: limit > 0 ? limit : CUSTOM_FRAME_RATE.whenUncapped });
    } else {
      setCustomFps(false);
      edit({ frameRateLimit: Number(v) });
    }
  };
  const onFpsTyped = (text: string) => {
    setFpsDraft(text);
    const n = Math.round(Number(text));
    if (text.trim() !== '' && Number.isFinite(n) && n >= CUSTOM_FRAME_RATE.min && n <= CUSTOM_FRAME_RATE.max)
      edit({ frameRateLimit: n });
  };

  return (
    <Group title={t('graphics.group.display')}>
      <Row label={t('graphics.mode')}>
        {(id) => (
          <Choice
            labelledBy={id}
            value={form.displayMode ?? 'borderless'}
            options={(['fullscreen', 'borderless', 'windowed'] as const).map((m) => option(m, t(`graphics.mode.${m}`)))}
            locked={locked}
            onChange={(v) => edit({ displayMode: v as Graphics['displayMode'] })}
          />
        )}
      </Row>
      <Row label={t('graphics.resolution')}>
        {(id) => {
          const choices = resolution_choices(view);
          return (
            <Choice
              labelledBy={id}
              value={form.resolution ? resolutionKey(form.resolution) : null}
              options={choices.map((r) => option(resolutionKey(r), `${r.width} × ${r.height}`))}
              locked={locked}
              onChange={(v) => {
                const r = choices.find((c) => resolutionKey(c) === v);
                if (r) edit({ resolution: r });
              }}
            />
          );
        }}
      </Row>
      <Row label={t('graphics.vsync')} hint={t('graphics.vsyncHint')}>
        {(id) => <Toggle id={id} name="vsync" {...controls} />}
      </Row>
      <Row label={t('graphics.fps')}>
        {(id) => (
          <div className="graphics-fps">
            <Choice labelledBy={id} value={fpsValue} options={fpsOptions} locked={locked} onChange={onFps} />
            {fpsValue === 'custom' && (
              <input
                className="input graphics-fps-field"
                type="number"
                min={CUSTOM_FRAME_RATE.min}
                max={CUSTOM_FRAME_RATE.max}
                step={1}
                aria-label={t('graphics.fpsField')}
                disabled={locked}
                value={fpsDraft ?? String(limit)}
                onChange={(e) => onFpsTyped(e.target.value)}
                onBlur={() => setFpsDraft(null)}
              />
            )}
          </div>
        )}
      </Row>
    </Group>
  );
}
