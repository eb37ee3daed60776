import { describe, expect, it } from 'vitest';
import {
  apply_graphics_change,
  changed_settings,
  form_from_view,
  offered,
  overall_quality,
  render_scale_for,
  resolution_choices,
  type GameSettingsView,
  type Graphics,
} from './graphicsForm';

const view = (over: Partial<GameSettingsView> = {}): GameSettingsView => ({
  values: null,
  defaults: null,
  fileFound: true,
  resolutions: [],
  gpu: null,
  capabilities: [],
  running: false,
  ...over,
});
const ALL = ['dx12', 'fsr2', 'dlss', 'reflex', 'framegen', 'profiles', 'sharpen', 'perfmeter'];

describe('the form of a view', () => {
  it('falls back to borderless, DirectX 11 and the first detected resolution', () => {
    expect(form_from_view(view())).toEqual({ displayMode: 'borderless', rhi: 'dx11', resolution: { width: 1920, height: 1080 } });
    const f = form_from_view(
      view({
        resolutions: [{ width: 2560, height: 1440 }],
        defaults: { vsync: false, frameRateLimit: 60, displayMode: null },
        values: { vsync: true, displayMode: 'windowed', rhi: null },
      }),
    );
    expect(f).toEqual({ displayMode: 'windowed', rhi: 'dx11', resolution: { width: 2560, height: 1440 }, vsync: true, frameRateLimit: 60 });
  });

  it('puts a stored resolution the display does not list first', () => {
    const modes = [{ width: 2560, height: 1440 }];
    expect(resolution_choices(view({ resolutions: modes, values: { resolution: { width: 1600, height: 900 } } }))).toEqual([
      { width: 1600, height: 900 },
      ...modes,
    ]);
    expect(resolution_choices(view({ resolutions: modes, values: { resolution: { width: 2560, height: 1440 } } }))).toEqual(modes);
    expect(resolution_choices(view())).toEqual([{ width: 1920, height: 1080 }]);
  });
});

describe('the coupling rules of an edit', () => {
  const taa: Graphics = { upscaler: 'taa', rhi: 'dx12', renderScale: 100, sharpness: 0, resolution: { width: 2560, height: 1440 } };
  const rows: Array<[string, Graphics, Graphics, string[], Graphics]> = [
    ['TAA to FSR 2 at 1440p with sharpen', taa, { upscaler: 'fsr2' }, ALL, { upscaler: 'fsr2', upscalerMode: 'auto', sharpness: 50, renderScale: 58 }],
    ['TAA to FSR 2 without sharpen', taa, { upscaler: 'fsr2' }, ['fsr2'], { upscaler: 'fsr2', upscalerMode: 'auto', sharpness: 0, renderScale: 58 }],
    ['DLSS over DirectX 12', taa, { upscaler: 'dlss' }, ALL, { upscaler: 'dlss', rhi: 'dx11', upscalerMode: 'auto', sharpness: 50, renderScale: 58 }],
    ['frame generation over TAA', taa, { frameGen: 'fsr3' }, ALL, { frameGen: 'fsr3', upscaler: 'fsr2', upscalerMode: 'auto', sharpness: 50, renderScale: 58 }],
    ['back to TAA', { ...taa, upscaler: 'fsr2', sharpness: 50, renderScale: 58 }, { upscaler: 'taa' }, ALL, { upscaler: 'taa', sharpness: 0, renderScale: 100 }],
    ['a mode under FSR 2', { ...taa, upscaler: 'fsr2', upscalerMode: 'auto' }, { upscalerMode: 'performance' }, ALL, { upscalerMode: 'performance', renderScale: 50 }],
    ['a resolution under DLSS', { ...taa, upscaler: 'dlss', rhi: 'dx11', upscalerMode: 'auto' }, { resolution: { width: 3840, height: 2160 } }, ALL, { resolution: { width: 3840, height: 2160 }, renderScale: 50 }],
    ['vsync under TAA', taa, { vsync: true }, ALL, { vsync: true }],
  ];
  it.each(rows)('%s', (_name, form, change, caps, expected) => {
    expect(apply_graphics_change(form, change, caps)).toEqual({ ...form, ...expected });
  });

  it('renders at the mode scale, automatic by the pixel count', () => {
    expect(render_scale_for('auto', 1920 * 1080)).toBe(67);
    expect(render_scale_for('auto', 2560 * 1440)).toBe(58);
    expect(render_scale_for('auto', 3840 * 2160)).toBe(50);
    expect(render_scale_for('ultra', 1)).toBe(33);
    expect(render_scale_for(null, 1)).toBe(67);
  });
});

describe('the change a save sends and the overall quality', () => {
  it('holds only the touched keys', () => {
    expect(changed_settings({ vsync: true, brightness: 40, upscaler: 'fsr2' }, new Set(['vsync', 'upscaler'] as const))).toEqual({
      vsync: true,
      upscaler: 'fsr2',
    });
  });

  it('is a level when all eight groups agree', () => {
    const all = (l: Graphics['shadows']) =>
      ({ viewDistance: l, antiAliasing: l, shadows: l, postProcess: l, textures: l, effects: l, foliage: l, shading: l }) as Graphics;
    expect(overall_quality(all('high'))).toBe('high');
    expect(overall_quality({ ...all('high'), foliage: 'epic' })).toBe('custom');
    expect(overall_quality({})).toBe('custom');
  });
});

describe('what the card offers', () => {
  it('offers nothing of the runtime without capabilities', () => {
    const o = offered(view(), { upscaler: 'fsr2' });
    expect(o.upscalers).toEqual(['taa']);
    expect([o.upscalerRow, o.upscalerModeRow, o.rhiRow, o.frameGenRow, o.lowLatencyRow, o.sharpnessRow, o.meterRow, o.profileRow]).toEqual(
      Array(8).fill(false),
    );
    expect(o.hiddenNote).toBe(true);
  });

  it('offers DLSS only on an NVIDIA RTX card, or while DLSS is chosen', () => {
    expect(offered(view({ capabilities: ['dlss'], gpu: 'NVIDIA GeForce GTX 1660' }), {}).upscalers).toEqual(['taa']);
    expect(offered(view({ capabilities: ['dlss'], gpu: 'nvidia geforce rtx 3060' }), {}).upscalers).toEqual(['taa', 'dlss']);
    expect(offered(view({ capabilities: [], gpu: null }), { upscaler: 'dlss' }).upscalers).toEqual(['taa', 'dlss']);
  });

  it('drops the note when the whole runtime is offered', () => {
    const o = offered(view({ capabilities: ALL, gpu: 'NVIDIA RTX 4070' }), { upscaler: 'taa', perfMeter: 'simple' });
    expect(o.hiddenNote).toBe(false);
    expect(o.meterPositionRow).toBe(true);
    expect(o.upscalerModeRow).toBe(false);
  });
});
