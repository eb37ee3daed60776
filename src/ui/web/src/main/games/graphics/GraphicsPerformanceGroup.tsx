import { formatNumber } from '../../../shared/i18n/t';
import { useI18n } from '../../../shared/i18n/useI18n';
import { RENDER_SCALES, UPSCALER_MODES, isNvidia, offered, pixelsOf, render_scale_for, type Graphics } from '../graphicsForm';
import { Group, Row } from './GraphicsLayout';
import { Choice, option, type GroupProps } from './graphicsControls';

// Product names read the same in every language.
const RHI_NAMES = { dx11: 'DirectX 11', dx12: 'DirectX 12' } as const;
const UPSCALER_NAMES = { taa: 'TAA', fsr2: 'AMD FSR 2', dlss: 'NVIDIA DLSS' } as const;
const DLAA = 'DLAA';

/** The graphics card and what it offers: profile, renderer, upscaler and its mode or the render scale, frame generation, low latency, sharpness and the performance meter. */
export function GraphicsPerformanceGroup({ view, form, locked, edit }: GroupProps) {
  const { t, locale } = useI18n();
  const show = offered(view, form);
  const nvidia = isNvidia(view.gpu);
  const upscaler = form.upscaler ?? 'taa';
  const pixels = pixelsOf(form);
  const percent = (n: number) => formatNumber(n, locale);
  const offOnly = [option('off', t('graphics.off'))];
  const choice = (id: string, value: string | null, options: ReturnType<typeof option>[], onChange: (v: string) => void) => (
    <Choice labelledBy={id} value={value} options={options} locked={locked} onChange={onChange} />
  );

  const scaleName = (value: number) => RENDER_SCALES.find((s) => s.value === value)?.name;
  const renderScale = form.renderScale ?? 100;
  const scaleOptions = RENDER_SCALES.map((s) =>
    option(String(s.value), t('graphics.scaleOption', { label: t(`graphics.scale.${s.name}`), percent: percent(s.value) })),
  );
  if (!scaleName(renderScale)) scaleOptions.push(option(String(renderScale), t('graphics.scaleCustom', { percent: percent(renderScale) })));

  const modeLabel = (m: string) =>
    m === 'auto'
      ? t('graphics.upscalerMode.auto')
      : m === 'native'
        ? upscaler === 'dlss'
          ? DLAA
          : t('graphics.upscalerMode.nativeAa')
        : t(`graphics.scale.${m}`);

  const sharpness = form.sharpness ?? 0;
  const sharpnessOptions = [option('0', t('graphics.off'))];
  for (let v = 10; v <= 100; v += 10) sharpnessOptions.push(option(String(v), percent(v)));
  if (sharpness % 10 !== 0) sharpnessOptions.push(option(String(sharpness), percent(sharpness)));

  return (
    <Group title={t('graphics.group.performance')}>
      <Row label={t('graphics.gpu')}>
        {(id) => (
          <span className="graphics-gpu" aria-labelledby={id}>
            {view.gpu ?? t('graphics.gpuNone')}
          </span>
        )}
      </Row>
      {show.profileRow && (
        <Row label={t('graphics.profile')} hint={t('graphics.profileHint')}>
          {(id) =>
            choice(
              id,
              form.profile ?? 'default',
              (['default', 'ultra', 'maxperf'] as const).map((p) => option(p, t(`graphics.profile.${p}`))),
              (v) => edit({ profile: v as Graphics['profile'] }),
            )
          }
        </Row>
      )}
      {show.rhiRow && (
        <Row label={t('graphics.rhi')} hint={t(upscaler === 'dlss' ? 'graphics.rhiHintDlss' : 'graphics.rhiHint')}>
          {(id) =>
            choice(
              id,
              upscaler === 'dlss' ? 'dx11' : (form.rhi ?? 'dx11'),
              upscaler === 'dlss'
                ? [option('dx11', RHI_NAMES.dx11)]
                : [option('dx11', RHI_NAMES.dx11), option('dx12', RHI_NAMES.dx12)],
              (v) => edit({ rhi: v as Graphics['rhi'] }),
            )
          }
        </Row>
      )}
      {show.upscalerRow && (
        <Row label={t('graphics.upscaler')} hint={t(upscaler === 'dlss' ? 'graphics.upscalerHintDlss' : 'graphics.upscalerHint')}>
          {(id) =>
            choice(
              id,
              upscaler,
              show.upscalers.map((u) => option(u, UPSCALER_NAMES[u])),
              (v) => edit({ upscaler: v as Graphics['upscaler'] }),
            )
          }
        </Row>
      )}
      {show.upscalerModeRow ? (
        <Row label={t('graphics.upscalerMode')} hint={t('graphics.upscalerModeHint')}>
          {(id) =>
            choice(
              id,
              form.upscalerMode ?? 'auto',
              UPSCALER_MODES.map((m) =>
                option(m, t('graphics.scaleOption', { label: modeLabel(m), percent: percent(render_scale_for(m, pixels)) })),
              ),
              (v) => edit({ upscalerMode: v as Graphics['upscalerMode'] }),
            )
          }
        </Row>
      ) : (
        <Row label={t('graphics.renderScale')} hint={t('graphics.renderScaleHint')}>
          {(id) => choice(id, String(renderScale), scaleOptions, (v) => edit({ renderScale: Number(v) }))}
        </Row>
      )}
      {show.frameGenRow && (
        <Row label={t('graphics.frameGen')} hint={t(form.rhi === 'dx12' ? 'graphics.frameGenHint' : 'graphics.frameGenNeedsDx12')}>
          {(id) =>
            form.rhi === 'dx12'
              ? choice(id, form.frameGen ?? 'off', [option('off', t('graphics.off')), option('fsr3', t('graphics.on'))], (v) =>
                  edit({ frameGen: v as Graphics['frameGen'] }),
                )
              : choice(id, 'off', offOnly, (v) => edit({ frameGen: v as Graphics['frameGen'] }))
          }
        </Row>
      )}
      {show.lowLatencyRow && (
        <Row label={t('graphics.lowLatency')} hint={t(nvidia ? 'graphics.lowLatencyHint' : 'graphics.lowLatencyNeedsNvidia')}>
          {(id) =>
            nvidia
              ? choice(
                  id,
                  form.lowLatency ?? 'off',
                  [option('off', t('graphics.off')), option('reflex', t('graphics.on')), option('boost', t('graphics.lowLatency.boost'))],
                  (v) => edit({ lowLatency: v as Graphics['lowLatency'] }),
                )
              : choice(id, 'off', offOnly, (v) => edit({ lowLatency: v as Graphics['lowLatency'] }))
          }
        </Row>
      )}
      {show.sharpnessRow && (
        <Row label={t('graphics.sharpness')} hint={t('graphics.sharpnessHint')}>
          {(id) => choice(id, String(sharpness), sharpnessOptions, (v) => edit({ sharpness: Number(v) }))}
        </Row>
      )}
      {show.meterRow && (
        <Row label={t('graphics.perfMeter')} hint={t('graphics.perfMeterHint')}>
          {(id) =>
            choice(
              id,
              form.perfMeter ?? 'off',
              [option('off', t('graphics.off')), option('simple', t('graphics.perfMeter.simple')), option('detailed', t('graphics.perfMeter.detailed'))],
              (v) => edit({ perfMeter: v as Graphics['perfMeter'] }),
            )
          }
        </Row>
      )}
      {show.meterPositionRow && (
        <Row label={t('graphics.meterPosition')}>
          {(id) =>
            choice(
              id,
              form.meterPosition ?? 'bottom',
              (['bottom', 'top', 'bottomleft', 'bottomright'] as const).map((p) => option(p, t(`graphics.position.${p}`))),
              (v) => edit({ meterPosition: v as Graphics['meterPosition'] }),
            )
          }
        </Row>
      )}
      {show.hiddenNote && <p className="graphics-note">{t('graphics.hiddenNote')}</p>}
    </Group>
  );
}
