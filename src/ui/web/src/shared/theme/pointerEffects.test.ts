import { afterEach, describe, expect, it, vi } from 'vitest';
import { installPointerEffects, prefersReducedMotion } from './pointerEffects';

afterEach(() => {
  delete document.documentElement.dataset.motion;
  document.body.innerHTML = '';
});

describe('pointer light and reduced motion', () => {
  it('moves the light of the nearest glow panel once per frame', () => {
    const frames: FrameRequestCallback[] = [];
    vi.spyOn(window, 'requestAnimationFrame').mockImplementation((cb) => frames.push(cb));
    document.body.innerHTML = '<div class="glow"><span id="inner">x</span></div>';
    const panel = document.querySelector<HTMLElement>('.glow')!;
    vi.spyOn(panel, 'getBoundingClientRect').mockReturnValue({ left: 100, top: 50 } as DOMRect);
    const stop = installPointerEffects();
    const inner = document.getElementById('inner')!;
    inner.dispatchEvent(new MouseEvent('pointermove', { bubbles: true, clientX: 110, clientY: 60 }) as PointerEvent);
    inner.dispatchEvent(new MouseEvent('pointermove', { bubbles: true, clientX: 130, clientY: 90 }) as PointerEvent);
    expect(frames).toHaveLength(1);
    frames[0]!(0);
    expect(panel.style.getPropertyValue('--mx')).toBe('30px');
    expect(panel.style.getPropertyValue('--my')).toBe('40px');
    stop();
  });

  it('answers reduced motion from the preference or the system', () => {
    window.matchMedia = ((q: string) => ({ matches: false, media: q })) as unknown as typeof window.matchMedia;
    expect(prefersReducedMotion()).toBe(false);
    document.documentElement.dataset.motion = 'reduced';
    expect(prefersReducedMotion()).toBe(true);
    document.documentElement.dataset.motion = 'full';
    window.matchMedia = ((q: string) => ({ matches: q === '(prefers-reduced-motion: reduce)', media: q })) as unknown as typeof window.matchMedia;
    expect(prefersReducedMotion()).toBe(true);
  });
});
