import { createPortal } from 'react-dom';
import { SearchField } from '../../shared/controls';
import { useTopBarSlot } from './shellContext';

/** A page's search field, shown at the left of the top bar once the bar is mounted. */
export function TopBarSearch(props: { value: string; onChange: (value: string) => void; label: string; className: string }) {
  const topBar = useTopBarSlot();
  return topBar && createPortal(<SearchField {...props} />, topBar);
}
