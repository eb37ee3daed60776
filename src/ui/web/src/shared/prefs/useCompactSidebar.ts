import { uiPrefs } from './uiPrefs';
import { useMediaQuery } from './useMediaQuery';
import { useStore } from './useStore';

export const NARROW_WINDOW = '(max-width: 1099px)';

/** The shell's sidebar is icons only when chosen so, or on Auto while the window is narrow. */
export function useCompactSidebar(): boolean {
  const { sidebar } = useStore(uiPrefs);
  const narrow = useMediaQuery(NARROW_WINDOW);
  return sidebar === 'compact' || (sidebar === 'auto' && narrow);
}
