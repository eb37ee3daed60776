import { afterEach, describe, expect, it } from 'vitest';
import { render, screen, waitFor, within, fireEvent } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { FakeBridge } from '../../test/fakeBridge';
import { resetLanguagesForTest } from '../../shared/i18n/languageState';
import { GraphicsSettingsCard } from './GraphicsSettingsCard';
import type { GameSettingsView, Graphics } from './graphicsForm';

const levels = (l: string) =>
  Object.fromEntries(['viewDistance', 'antiAliasing', 'shadows', 'postProcess', 'textures', 'effects', 'foliage', 'shading'].map((g) => [g, l]));

function aView(over: Partial<GameSettingsView> = {}, values: Graphics = {}): GameSettingsView {
  return {
    values: { frameRateLimit: 60, brightness: 50, cameraDistance: 125, upscaler: 'taa', rhi: 'dx12', ...levels('high'), ...values },
    defaults: { resolution: { width: 2560, height: 1440 }, renderScale: 100, sharpness: 0, motionBlur: 20 },
    fileFound: true,
    resolutions: [{ width: 2560, height: 1440 }, { width: 1920, height: 1080 }],
    gpu: 'NVIDIA GeForce RTX 4070',
    capabilities: ['dx12', 'fsr2', 'dlss', 'reflex', 'framegen', 'profiles', 'sharpen', 'perfmeter'],
    running: false,
    ...over,
  };
}

afterEach(() => resetLanguagesForTest());

const combo = (name: string) => screen.getByRole('combobox', { name });
async function choose(name: string, option: string) {
  await userEvent.click(combo(name));
  await userEvent.click(screen.getByRole('option', { name: option }));
}

describe('graphics settings card', () => {
  it('loads the view, couples the upscaler and sends only the touched keys', async () => {
    const saved: unknown[] = [];
    new FakeBridge()
      .on('gravewind_graphics_settings', () => aView())
      .on('save_gravewind_graphics_settings', (args) => {
        saved.push((args as { change: unknown }).change);
        return aView({}, { upscaler: 'dlss', rhi: 'dx11' });
      })
      .install();
    render(<GraphicsSettingsCard />);
    expect(screen.getByText('Reading the video settings…')).toBeTruthy();
    await screen.findByRole('combobox', { name: 'Upscaler' });
    const save = screen.getByRole('button', { name: 'Save video settings' });
    expect(save).toHaveProperty('disabled', true);
    expect(combo('Graphics API').textContent).toContain('DirectX 12');

    await choose('Upscaler', 'NVIDIA DLSS');
    expect(combo('Graphics API').textContent).toContain('DirectX 11');
    expect(screen.getByText(/DLSS needs DirectX 11 for now: DirectX 12 comes back/)).toBeTruthy();
    expect(combo('Upscaler mode').textContent).toContain('Automatic (58%)');
    expect(combo('Sharpening').textContent).toBe('50');
    await userEvent.click(save);
    await screen.findByText('Video settings saved. They apply the next time Gravewind starts.');
    expect(saved).toEqual([{ upscaler: 'dlss' }]);
    expect(screen.getByRole('button', { name: 'Save video settings' })).toHaveProperty('disabled', true);
  });

  it('without capabilities shows only what the game itself has, and the note', async () => {
    new FakeBridge().on('gravewind_graphics_settings', () => aView({ capabilities: [], gpu: null })).install();
    render(<GraphicsSettingsCard />);
    await screen.findByRole('combobox', { name: 'Render scale' });
    for (const name of ['Upscaler', 'Graphics API', 'Frame generation', 'Low latency (Reflex)', 'Sharpening', 'Profile', 'Performance meter'])
      expect(screen.queryByRole('combobox', { name })).toBeNull();
    expect(screen.getByText(/appear here when the game's installed runtime supports them/)).toBeTruthy();
    expect(screen.getByText('Not detected')).toBeTruthy();
  });

  it('keeps a custom frame rate within 20 to 500', async () => {
    const saved: unknown[] = [];
    new FakeBridge()
      .on('gravewind_graphics_settings', () => aView({}, { frameRateLimit: 75 }))
      .on('save_gravewind_graphics_settings', (args) => {
        saved.push((args as { change: unknown }).change);
        return aView({}, { frameRateLimit: 100 });
      })
      .install();
    render(<GraphicsSettingsCard />);
    await screen.findByRole('combobox', { name: 'Frame rate limit' });
    expect(combo('Frame rate limit').textContent).toBe('Custom');
    const field = screen.getByRole('spinbutton', { name: 'Frames per second' }) as HTMLInputElement;
    expect(field.value).toBe('75');
    fireEvent.change(field, { target: { value: '501' } });
    fireEvent.change(field, { target: { value: '19' } });
    expect(screen.getByRole('button', { name: 'Save video settings' })).toHaveProperty('disabled', true);
    fireEvent.change(field, { target: { value: '100' } });
    await userEvent.click(screen.getByRole('button', { name: 'Save video settings' }));
    await waitFor(() => expect(saved).toEqual([{ frameRateLimit: 100 }]));
    await choose('Frame rate limit', 'Unlimited');
    expect(screen.queryByRole('spinbutton')).toBeNull();
    await choose('Frame rate limit', 'Custom');
    expect((screen.getByRole('spinbutton') as HTMLInputElement).value).toBe('75');
  });

  it('sets every quality group from the overall quality and offers Custom when they differ', async () => {
    new FakeBridge().on('gravewind_graphics_settings', () => aView()).install();
    render(<GraphicsSettingsCard />);
    await screen.findByRole('combobox', { name: 'Overall quality' });
    expect(combo('Overall quality').textContent).toBe('High');
    await choose('Shadows', 'Epic');
    expect(combo('Overall quality').textContent).toBe('Custom');
    await choose('Overall quality', 'Low');
    expect(combo('Foliage').textContent).toBe('Low');
    expect(combo('Shadows').textContent).toBe('Low');
    await userEvent.click(combo('Overall quality'));
    expect(screen.queryByRole('option', { name: 'Custom' })).toBeNull();
  });

  it('a save refused because the game runs keeps the form and locks it', async () => {
    new FakeBridge()
      .on('gravewind_graphics_settings', () => aView())
      .on('save_gravewind_graphics_settings', () => {
        throw 'CORE_GAME_VIDEO_RUNNING';
      })
      .install();
    render(<GraphicsSettingsCard />);
    await screen.findByRole('combobox', { name: 'Display mode' });
    await choose('Display mode', 'Windowed');
    await userEvent.click(screen.getByRole('button', { name: 'Save video settings' }));
    await screen.findByText('Close Gravewind before changing its video settings.');
    expect(screen.getByText('Gravewind is running. Close it to change its video settings.')).toBeTruthy();
    expect(combo('Display mode').textContent).toBe('Windowed');
    expect(combo('Display mode').getAttribute('aria-disabled')).toBe('true');
    expect(screen.getByRole('button', { name: 'Save video settings' })).toHaveProperty('disabled', true);
  });

  it('restores after a confirmation and shows the outcome', async () => {
    let restored = 0;
    new FakeBridge()
      .on('gravewind_graphics_settings', () => aView({ fileFound: false }))
      .on('restore_gravewind_graphics_settings', () => {
        restored++;
        return aView({}, { frameRateLimit: 60 });
      })
      .install();
    render(<GraphicsSettingsCard />);
    await screen.findByText("Gravewind hasn't saved its settings on this PC yet. Saving creates them with these values.");
    await userEvent.click(screen.getByRole('button', { name: 'Restore defaults' }));
    const confirm = screen.getByRole('group', { name: 'Restore defaults' });
    await userEvent.click(within(confirm).getByRole('button', { name: 'Cancel' }));
    expect(restored).toBe(0);
    await userEvent.click(screen.getByRole('button', { name: 'Restore defaults' }));
    await userEvent.click(screen.getByRole('button', { name: 'Restore' }));
    await screen.findByText('Game defaults restored. They apply the next time Gravewind starts.');
    expect(restored).toBe(1);
    expect(screen.getByText(/The display mode you save here is kept on every start/)).toBeTruthy();
  });

  it('a failed load shows the message of its code', async () => {
    new FakeBridge()
      .on('gravewind_graphics_settings', () => {
        throw 'CORE_LAUNCH_SETTINGS_FAILED';
      })
      .install();
    render(<GraphicsSettingsCard />);
    await screen.findByText("Couldn't update the game's settings file.");
    expect(screen.queryByRole('combobox')).toBeNull();
  });

  it('frame generation is offered only with DirectX 12 and Reflex only on NVIDIA', async () => {
    new FakeBridge().on('gravewind_graphics_settings', () => aView({ gpu: 'AMD Radeon RX 7800' }, { rhi: 'dx11' })).install();
    render(<GraphicsSettingsCard />);
    await screen.findByRole('combobox', { name: 'Frame generation' });
    expect(screen.getByText('Requires DirectX 12')).toBeTruthy();
    expect(screen.getByText('Reflex needs an NVIDIA graphics card.')).toBeTruthy();
    await userEvent.click(combo('Low latency (Reflex)'));
    expect(screen.getAllByRole('option').map((o) => o.textContent)).toEqual(['Off']);
    await userEvent.keyboard('{Escape}');
    await choose('Graphics API', 'DirectX 12');
    await choose('Frame generation', 'On');
    expect(combo('Upscaler').textContent).toContain('AMD FSR 2');
    expect(combo('Upscaler mode').textContent).toContain('Automatic');
  });
});
