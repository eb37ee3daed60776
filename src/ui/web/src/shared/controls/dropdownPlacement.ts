export const MENU_MAX_HEIGHT = 320;
export const MENU_GAP = 6;
export const EDGE_MARGIN = 10;

export interface Box {
  top: number;
  bottom: number;
  left: number;
  width: number;
}

export interface Placement {
  placement: 'up' | 'down';
  left: number;
  width: number;
  maxHeight: number;
  /** Distance from the window's top (down) or bottom (up) to the menu's near edge. */
  top?: number;
  bottom?: number;
}

/** Where the menu goes: below the field unless it does not fit there and there is more room above. */
export function placeMenu(field: Box, contentHeight: number, winWidth: number, winHeight: number): Placement {
  const below = winHeight - field.bottom - MENU_GAP - EDGE_MARGIN;
  const above = field.top - MENU_GAP - EDGE_MARGIN;
  const up = Math.min(contentHeight, MENU_MAX_HEIGHT) > below && above > below;
  const width = Math.min(field.width, winWidth - 2 * EDGE_MARGIN);
  const left = Math.min(Math.max(field.left, EDGE_MARGIN), winWidth - EDGE_MARGIN - width);
  const maxHeight = Math.max(0, Math.min(MENU_MAX_HEIGHT, up ? above : below));
  return up
    ? { placement: 'up', left, width, maxHeight, bottom: winHeight - (field.top - MENU_GAP) }
    : { placement: 'down', left, width, maxHeight, top: field.bottom + MENU_GAP };
}
