// The graphics settings card's working copy and the rules it applies while the player edits:
// the same coupling rules the core applies to a saved change, so the form always shows what the
// save will write.

export type DisplayMode = 'fullscreen' | 'borderless' | 'windowed';
export type Rhi = 'dx11' | 'dx12';
export type Upscaler = 'taa' | 'fsr2' | 'dlss';
export type UpscalerMode = 'auto' | 'quality' | 'balanced' | 'performance' | 'ultra' | 'native';
export type FrameGen = 'off' | 'fsr3';
export type LowLatency = 'off' | 'reflex' | 'boost';
export type Level = 'low' | 'medium' | 'high' | 'epic' | 'cinematic';
export type Profile = 'default' | 'ultra' | 'maxperf';
export type Sharpen = 'off' | 'low' | 'medium' | 'high';
export type PerfMeter = 'off' | 'simple' | 'detailed';
export type MeterPosition = 'bottom' | 'top' | 'bottomleft' | 'bottomright';

export interface Resolution {
  width: number;
  height: number;
}

export const QUALITY_GROUPS = [
  'viewDistance',
  'antiAliasing',
  'shadows',
  'postProcess',
  'textures',
  'effects',
  'foliage',
  'shading',
] as const;
export type QualityGroup = (typeof QUALITY_GROUPS)[number];

export interface Graphics {
  displayMode?: DisplayMode | null;
  resolution?: Resolution | null;
  vsync?: boolean | null;
  frameRateLimit?: number | null;
  motionBlur?: number | null;
  brightness?: number | null;
  cameraDistance?: number | null;
  cameraShake?: boolean | null;
  aimCameraShake?: boolean | null;
  renderScale?: number | null;
  viewDistance?: Level | null;
  antiAliasing?: Level | null;
  shadows?: Level | null;
  postProcess?: Level | null;
  textures?: Level | null;
  effects?: Level | null;
  foliage?: Level | null;
  shading?: Level | null;
  rhi?: Rhi | null;
  upscaler?: Upscaler | null;
  upscalerMode?: UpscalerMode | null;
  sharpness?: number | null;
  frameGen?: FrameGen | null;
  lowLatency?: LowLatency | null;
  profile?: Profile | null;
  sharpen?: Sharpen | null;
  perfMeter?: PerfMeter | null;
  meterPosition?: MeterPosition | null;
}
export type GraphicsKey = keyof Graphics;

export interface GameSettingsView {
  values?: Graphics | null;
  defaults?: Graphics | null;
  fileFound: boolean;
  resolutions: Resolution[];
  gpu: string | null;
  capabilities: string[];
  running: boolean;
}

export const FALLBACK_RESOLUTION: Resolution = { width: 1920, height: 1080 };
export const UPSCALER_SHARPNESS = 50;
export const FRAME_RATE_CHOICES = [30, 60, 90, 120, 144, 165, 240] as const;
export const CUSTOM_FRAME_RATE = { min: 20, max: 500, whenUncapped: 75 } as const;
export const LEVELS: readonly Level[] = ['low', 'medium', 'high', 'epic', 'cinematic'];
export const RENDER_SCALES = [
  { value: 100, name: 'native' },
  { value: 67, name: 'quality' },
  { value: 58, name: 'balanced' },
  { value: 50, name: 'performance' },
  { value: 33, name: 'ultra' },
] as const;
export const UPSCALER_MODES: readonly UpscalerMode[] = ['auto', 'quality', 'balanced', 'performance', 'ultra', 'native'];

export const resolutionKey = (r: Resolution): string => `${r.width}x${r.height}`;

const present = <T>(v: T | null | undefined): v is T => v !== null && v !== undefined;

/** The form a view opens with: the interface's fall-backs, then the defaults, then the files' values. */
export function form_from_view(view: GameSettingsView): Graphics {
  const form: Graphics = {
    displayMode: 'borderless',
    rhi: 'dx11',
    resolution: view.resolutions[0] ?? FALLBACK_RESOLUTION,
  };
  for (const source of [view.defaults, view.values]) {
    if (!source) continue;
    for (const [k, v] of Object.entries(source)) if (present(v)) (form as Record<string, unknown>)[k] = v;
  }
  return form;
}

export function render_scale_for(mode: UpscalerMode | null | undefined, pixels: number): number {
  switch (mode) {
    case 'quality':
      return 67;
    case 'balanced':
      return 58;
    case 'performance':
      return 50;
    case 'ultra':
      return 33;
    case 'native':
      return 100;
    default:
      return pixels <= 2_800_000 ? 67 : pixels <= 5_000_000 ? 58 : 50;
  }
}

export const pixelsOf = (g: Graphics): number => {
  const r = g.resolution ?? FALLBACK_RESOLUTION;
  return r.width * r.height;
};

/** The form after one edit (the small set of keys one control sets), with the coupling rules applied. */
export function apply_graphics_change(form: Graphics, change: Graphics, capabilities: readonly string[]): Graphics {
  const next: Graphics = { ...form, ...change };
  const before = form.upscaler ?? 'taa';
  if (change.frameGen === 'fsr3' && (next.upscaler ?? 'taa') === 'taa') next.upscaler = 'fsr2';
  if (next.upscaler === 'dlss' && next.rhi === 'dx12') next.rhi = 'dx11';
  const after = next.upscaler ?? 'taa';
  if (after !== before) {
    if (before === 'taa' && after !== 'taa' && !('upscalerMode' in change)) next.upscalerMode = 'auto';
    if (!('sharpness' in change))
      next.sharpness = after !== 'taa' && capabilities.includes('sharpen') ? UPSCALER_SHARPNESS : 0;
    if (after === 'taa' && !('renderScale' in change)) next.renderScale = 100;
  }
  if (after !== 'taa') next.renderScale = render_scale_for(next.upscalerMode, pixelsOf(next));
  return next;
}

/** The change a save sends: exactly the keys the player touched, with the form's values. */
export function changed_settings(form: Graphics, changed: ReadonlySet<GraphicsKey>): Graphics {
  const out: Record<string, unknown> = {};
  for (const key of changed) out[key] = form[key] ?? null;
  return out as Graphics;
}

export function resolution_choices(view: GameSettingsView): Resolution[] {
  const list = [...view.resolutions];
  const current = view.values?.resolution;
  if (current && !list.some((r) => resolutionKey(r) === resolutionKey(current))) list.unshift(current);
  return list.length > 0 ? list : [FALLBACK_RESOLUTION];
}

export function overall_quality(form: Graphics): Level | 'custom' {
  const first = form.viewDistance;
  if (!first) return 'custom';
  return QUALITY_GROUPS.every((g) => form[g] === first) ? first : 'custom';
}

const holds = (gpu: string | null, word: string) => (gpu ?? '').toLowerCase().includes(word);
export const isNvidia = (gpu: string | null): boolean => holds(gpu, 'nvidia');
export const isNvidiaRtx = (gpu: string | null): boolean => isNvidia(gpu) && holds(gpu, 'rtx');

/** Which rows and choices the card offers for a view and a form. */
export function offered(view: GameSettingsView, form: Graphics) {
  const caps = new Set(view.capabilities);
  const upscalers: Upscaler[] = ['taa'];
  if (caps.has('fsr2')) upscalers.push('fsr2');
  if ((caps.has('dlss') && isNvidiaRtx(view.gpu)) || form.upscaler === 'dlss') upscalers.push('dlss');
  const upscalerRow = upscalers.length > 1;
  const frameGenRow = caps.has('framegen') && caps.has('dx12') && caps.has('fsr2');
  const meterRow = caps.has('profiles') || caps.has('perfmeter');
  return {
    upscalers,
    upscalerRow,
    upscalerModeRow: upscalerRow && (form.upscaler ?? 'taa') !== 'taa',
    profileRow: caps.has('profiles'),
    rhiRow: caps.has('dx12'),
    frameGenRow,
    lowLatencyRow: caps.has('reflex'),
    sharpnessRow: caps.has('sharpen'),
    meterRow,
    meterPositionRow: meterRow && (form.perfMeter ?? 'off') !== 'off',
    hiddenNote: !(
      caps.has('dx12') &&
      upscalerRow &&
      frameGenRow &&
      caps.has('reflex') &&
      caps.has('profiles') &&
      caps.has('sharpen')
    ),
  };
}
