import { useCallback, useEffect, useId, useRef, useState, type ReactNode } from 'react';
import { useLiveRef } from '../../shared/hooks/useLiveRef';
import { restoreGraphicsSettings, saveGraphicsSettings, graphicsSettings } from '../../shared/api/standalone';
import { Banner, Button, Dropdown, Switch, type DropdownOption } from '../../shared/controls';
import { core_error_message } from '../../shared/errors/messages';
import { formatNumber } from '../../shared/i18n/t';
import { useI18n } from '../../shared/i18n/useI18n';
import {
  CUSTOM_FRAME_RATE,
  FRAME_RATE_CHOICES,
  LEVELS,
  QUALITY_GROUPS,
  RENDER_SCALES,
  UPSCALER_MODES,
  apply_graphics_change,
  changed_settings,
  form_from_view,
  isNvidia,
  offered,
  overall_quality,
  pixelsOf,
  render_scale_for,
  resolutionKey,
  resolution_choices,
  type GameSettingsView,
  type Graphics,
  type GraphicsKey,
} from './graphicsForm';

type Busy = 'none' | 'save' | 'restore';
interface Feedback {
  kind: 'ok' | 'bad';
  text: string;
}

const RUNNING = 'CORE_GAME_VIDEO_RUNNING';

// Product names read the same in every language.
const RHI_NAMES = { dx11: 'DirectX 11', dx12: 'DirectX 12' } as const;
const UPSCALER_NAMES = { taa: 'TAA', fsr2: 'AMD FSR 2', dlss: 'NVIDIA DLSS' } as const;
const DLAA = 'DLAA';

function Row({ label, hint, children, wide }: { label: string; hint?: string; children: (id: string) => ReactNode; wide?: boolean }) {
  const id = useId();
  return (
    <div className={wide ? 'graphics-row wide' : 'graphics-row'}>
      <div className="graphics-row-text">
        <span id={id} className="graphics-row-label">
          {label}
        </span>
        {hint && <span className="graphics-row-hint">{hint}</span>}
      </div>
      <div className="graphics-row-control">{children(id)}</div>
    </div>
  );
}

function Group({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="graphics-group" aria-label={title}>
      <h4 className="graphics-group-title">{title}</h4>
      {children}
    </section>
  );
}

/** The editor of the game's graphics and video settings, the last section of the game's settings. */
export function GraphicsSettingsCard() {
  const { t, locale } = useI18n();
  const [view, setView] = useState<GameSettingsView | null>(null);
  const [form, setForm] = useState<Graphics>({});
  const [changed, setChanged] = useState<ReadonlySet<GraphicsKey>>(new Set());
  const [customFps, setCustomFps] = useState(false);
  const [fpsDraft, setFpsDraft] = useState<string | null>(null);
  const [busy, setBusy] = useState<Busy>('none');
  const [feedback, setFeedback] = useState<Feedback | null>(null);
  const [confirmRestore, setConfirmRestore] = useState(false);
  const [loadError, setLoadError] = useState<string | null>(null);
  const alive = useLiveRef();

  const load = useCallback((next: GameSettingsView) => {
    setView(next);
    setForm(form_from_view(next));
    setChanged(new Set());
    setCustomFps(false);
    setFpsDraft(null);
    setLoadError(null);
  }, []);

  useEffect(() => {
    graphicsSettings().then(
      (v) => alive.current && load(v as GameSettingsView),
      (e) => {
        if (!alive.current) return;
        const message = core_error_message(typeof e === 'string' ? e : undefined);
        setLoadError(message || t('graphics.loadFailed'));
      },
    );
    // The view loads once per showing of the card.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const header = (
    <header className="graphics-head">
      <h3 className="section-title">{t('graphics.title')}</h3>
      <p className="section-desc">{t('graphics.subtitle')}</p>
    </header>
  );

  if (loadError !== null) {
    return (
      <section className="graphics-card" aria-label={t('graphics.title')}>
        {header}
        <Banner>{loadError}</Banner>
      </section>
    );
  }
  if (!view) {
    return (
      <section className="graphics-card" aria-label={t('graphics.title')} aria-busy="true">
        {header}
        <p className="graphics-loading">
          <span className="spinner" aria-hidden="true" /> {t('graphics.loading')}
        </p>
      </section>
    );
  }

  const caps = view.capabilities;
  const show = offered(view, form);
  const locked = busy !== 'none' || view.running;
  const nvidia = isNvidia(view.gpu);
  const upscaler = form.upscaler ?? 'taa';
  const pixels = pixelsOf(form);

  const edit = (change: Graphics) => {
    setForm((f) => apply_graphics_change(f, change, caps));
    setChanged((c) => new Set([...c, ...(Object.keys(change) as GraphicsKey[])]));
    setFeedback(null);
  };

  const fail = (e: unknown, fallback: string) => {
    if (e === RUNNING) setView((v) => (v ? { ...v, running: true } : v));
    setFeedback({ kind: 'bad', text: core_error_message(e) || t(fallback) });
  };

  const save = () => {
    setBusy('save');
    setFeedback(null);
    saveGraphicsSettings(changed_settings(form, changed)).then(
      (v) => {
        if (!alive.current) return;
        load(v as GameSettingsView);
        setFeedback({ kind: 'ok', text: t('graphics.saved') });
        setBusy('none');
      },
      (e) => {
        if (!alive.current) return;
        fail(e, 'graphics.saveFailed');
        setBusy('none');
      },
    );
  };

  const restore = () => {
    setConfirmRestore(false);
    setBusy('restore');
    setFeedback(null);
    restoreGraphicsSettings().then(
      (v) => {
        if (!alive.current) return;
        load(v as GameSettingsView);
        setFeedback({ kind: 'ok', text: t('graphics.restored') });
        setBusy('none');
      },
      (e) => {
        if (!alive.current) return;
        fail(e, 'graphics.restoreFailed');
        setBusy('none');
      },
    );
  };

  const drop = (labelledBy: string, value: string | null, options: DropdownOption[], onChange: (v: string) => void) => (
    <Dropdown labelledBy={labelledBy} value={value} options={options} disabled={locked} onChange={onChange} className="graphics-dropdown" />
  );
  const option = (value: string, label: string): DropdownOption => ({ value, label });
  const offOnly = [option('off', t('graphics.off'))];
  const percent = (n: number) => formatNumber(n, locale);
  const hundredths = (n: number) => formatNumber(n / 100, locale, { minimumFractionDigits: 2, maximumFractionDigits: 2 });

  // Frame rate: a listed limit, or the custom entry with its number field.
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

  const quality = overall_quality(form);
  const levelOptions = LEVELS.map((l) => option(l, t(`graphics.level.${l}`)));
  const presetOptions = quality === 'custom' ? [...levelOptions, option('custom', t('graphics.level.custom'))] : levelOptions;

  const slider = (key: 'motionBlur' | 'brightness' | 'cameraDistance', min: number, max: number) => (id: string) => {
    const value = form[key] ?? min;
    return (
      <div className="graphics-slider">
        <input
          type="range"
          min={min}
          max={max}
          step={1}
          value={value}
          aria-labelledby={id}
          disabled={locked}
          onChange={(e) => edit({ [key]: Math.round(Number(e.target.value)) })}
        />
        <output className="graphics-slider-value">{hundredths(value)}</output>
      </div>
    );
  };
  const toggle = (key: 'vsync' | 'cameraShake' | 'aimCameraShake') => (id: string) => (
    <Switch labelledBy={id} checked={form[key] === true} disabled={locked} onChange={(on) => edit({ [key]: on })} />
  );

  return (
    <section className="graphics-card" aria-label={t('graphics.title')}>
      {header}

      <Group title={t('graphics.group.display')}>
        <Row label={t('graphics.mode')}>
          {(id) =>
            drop(
              id,
              form.displayMode ?? 'borderless',
              (['fullscreen', 'borderless', 'windowed'] as const).map((m) => option(m, t(`graphics.mode.${m}`))),
              (v) => edit({ displayMode: v as Graphics['displayMode'] }),
            )
          }
        </Row>
        <Row label={t('graphics.resolution')}>
          {(id) => {
            const choices = resolution_choices(view);
            return drop(
              id,
              form.resolution ? resolutionKey(form.resolution) : null,
              choices.map((r) => option(resolutionKey(r), `${r.width} × ${r.height}`)),
              (v) => {
                const r = choices.find((c) => resolutionKey(c) === v);
                if (r) edit({ resolution: r });
              },
            );
          }}
        </Row>
        <Row label={t('graphics.vsync')} hint={t('graphics.vsyncHint')}>
          {toggle('vsync')}
        </Row>
        <Row label={t('graphics.fps')}>
          {(id) => (
            <div className="graphics-fps">
              {drop(id, fpsValue, fpsOptions, onFps)}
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
              drop(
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
              drop(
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
              drop(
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
              drop(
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
            {(id) => drop(id, String(renderScale), scaleOptions, (v) => edit({ renderScale: Number(v) }))}
          </Row>
        )}
        {show.frameGenRow && (
          <Row
            label={t('graphics.frameGen')}
            hint={t(form.rhi === 'dx12' ? 'graphics.frameGenHint' : 'graphics.frameGenNeedsDx12')}
          >
            {(id) =>
              form.rhi === 'dx12'
                ? drop(id, form.frameGen ?? 'off', [option('off', t('graphics.off')), option('fsr3', t('graphics.on'))], (v) =>
                    edit({ frameGen: v as Graphics['frameGen'] }),
                  )
                : drop(id, 'off', offOnly, (v) => edit({ frameGen: v as Graphics['frameGen'] }))
            }
          </Row>
        )}
        {show.lowLatencyRow && (
          <Row label={t('graphics.lowLatency')} hint={t(nvidia ? 'graphics.lowLatencyHint' : 'graphics.lowLatencyNeedsNvidia')}>
            {(id) =>
              nvidia
                ? drop(
                    id,
                    form.lowLatency ?? 'off',
                    [option('off', t('graphics.off')), option('reflex', t('graphics.on')), option('boost', t('graphics.lowLatency.boost'))],
                    (v) => edit({ lowLatency: v as Graphics['lowLatency'] }),
                  )
                : drop(id, 'off', offOnly, (v) => edit({ lowLatency: v as Graphics['lowLatency'] }))
            }
          </Row>
        )}
        {show.sharpnessRow && (
          <Row label={t('graphics.sharpness')} hint={t('graphics.sharpnessHint')}>
            {(id) => drop(id, String(sharpness), sharpnessOptions, (v) => edit({ sharpness: Number(v) }))}
          </Row>
        )}
        {show.meterRow && (
          <Row label={t('graphics.perfMeter')} hint={t('graphics.perfMeterHint')}>
            {(id) =>
              drop(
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
              drop(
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

      <Group title={t('graphics.group.quality')}>
        <Row label={t('graphics.preset')} hint={t('graphics.presetHint')}>
          {(id) =>
            drop(id, quality, presetOptions, (v) => {
              if (v === 'custom') return;
              edit(Object.fromEntries(QUALITY_GROUPS.map((g) => [g, v])) as Graphics);
            })
          }
        </Row>
        {QUALITY_GROUPS.map((g) => (
          <Row key={g} label={t(`graphics.${g}`)}>
            {(id) => drop(id, form[g] ?? null, levelOptions, (v) => edit({ [g]: v }))}
          </Row>
        ))}
      </Group>

      <Group title={t('graphics.group.image')}>
        <Row label={t('graphics.motionBlur')}>{slider('motionBlur', 0, 100)}</Row>
        <Row label={t('graphics.brightness')}>{slider('brightness', 0, 100)}</Row>
        <Row label={t('graphics.cameraDistance')}>{slider('cameraDistance', 100, 150)}</Row>
        <Row label={t('graphics.cameraShake')}>{toggle('cameraShake')}</Row>
        <Row label={t('graphics.aimCameraShake')}>{toggle('aimCameraShake')}</Row>
      </Group>

      {view.running && (
        <Banner tone="muted">
          <span data-testid="graphics-running">{t('graphics.running')}</span>
        </Banner>
      )}
      {feedback && (
        <Banner tone={feedback.kind === 'ok' ? 'success' : 'danger'}>
          <span data-testid="graphics-feedback">{feedback.text}</span>
        </Banner>
      )}

      {confirmRestore ? (
        <div className="graphics-confirm" role="group" aria-labelledby="graphics-confirm-title">
          <h4 id="graphics-confirm-title" className="graphics-group-title">
            {t('graphics.restore')}
          </h4>
          <p className="section-desc">{t('graphics.restoreConfirm')}</p>
          <div className="graphics-actions">
            <Button variant="secondary" onClick={() => setConfirmRestore(false)}>
              {t('common.cancel')}
            </Button>
            <Button variant="danger" disabled={locked} onClick={restore}>
              {t('graphics.restoreAction')}
            </Button>
          </div>
        </div>
      ) : (
        <footer className="graphics-footer">
          <p className="section-desc">{t(view.fileFound ? 'graphics.footer' : 'graphics.footerNoFile')}</p>
          <div className="graphics-actions">
            <Button
              variant="secondary"
              disabled={locked}
              loading={busy === 'restore'}
              loadingLabel={t('common.saving')}
              onClick={() => setConfirmRestore(true)}
            >
              {t('graphics.restore')}
            </Button>
            <Button
              disabled={locked || changed.size === 0}
              loading={busy === 'save'}
              loadingLabel={t('common.saving')}
              onClick={save}
            >
              {t('graphics.save')}
            </Button>
          </div>
        </footer>
      )}
    </section>
  );
}
