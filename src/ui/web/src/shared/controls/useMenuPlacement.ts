import { useCallback, useEffect, useLayoutEffect, useState, type CSSProperties, type RefObject } from 'react';
import { placeMenu, type Placement } from './dropdownPlacement';

/**
 * Where the open menu of a dropdown stands, kept beside its field as the page scrolls or resizes;
 * a press outside both, or the window losing focus, closes it.
 */
export function useMenuPlacement(
  open: boolean,
  fieldRef: RefObject<HTMLDivElement | null>,
  menuRef: RefObject<HTMLUListElement | null>,
  entryCount: number,
  close: () => void,
) {
  const [place, setPlace] = useState<Placement | null>(null);

  const reposition = useCallback(() => {
    const field = fieldRef.current;
    const menu = menuRef.current;
    if (!field || !menu) return;
    const r = field.getBoundingClientRect();
    const p = placeMenu(r, menu.scrollHeight, window.innerWidth, window.innerHeight);
    // A page zoomed through CSS (the headless host's interface size) measures in screen pixels but
    // places fixed boxes in its own zoomed ones.
    const zoom = parseFloat(getComputedStyle(document.documentElement).zoom) || 1;
    const unzoom = (v: number | undefined) => (v === undefined ? undefined : v / zoom);
    setPlace({
      ...p,
      left: p.left / zoom,
      width: p.width / zoom,
      maxHeight: p.maxHeight / zoom,
      top: unzoom(p.top),
      bottom: unzoom(p.bottom),
    });
  }, []);

  useLayoutEffect(() => {
    if (open) reposition();
  }, [open, entryCount, reposition]);

  useEffect(() => {
    if (!open) return;
    const onPointer = (e: PointerEvent) => {
      const target = e.target as Node | null;
      if (target && (fieldRef.current?.contains(target) || menuRef.current?.contains(target))) return;
      close();
    };
    const onScroll = (e: Event) => {
      if (menuRef.current && e.target instanceof Node && menuRef.current.contains(e.target)) return;
      reposition();
    };
    document.addEventListener('pointerdown', onPointer, true);
    window.addEventListener('blur', close);
    window.addEventListener('resize', reposition);
    window.addEventListener('scroll', onScroll, true);
    return () => {
      document.removeEventListener('pointerdown', onPointer, true);
      window.removeEventListener('blur', close);
      window.removeEventListener('resize', reposition);
      window.removeEventListener('scroll', onScroll, true);
    };
  }, [open, close, reposition]);

  const menuStyle: CSSProperties = place
    ? {
        left: place.left,
        width: place.width,
        maxHeight: place.maxHeight,
        ...(place.top !== undefined ? { top: place.top } : { bottom: place.bottom }),
      }
    : {};

  return { place, unplace: () => setPlace(null), menuStyle };
}
