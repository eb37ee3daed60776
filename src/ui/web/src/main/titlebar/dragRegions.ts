import { windowApi } from '../../shared/api';

export const DRAG_ATTR = 'data-qlm-drag-region';

const INTERACTIVE_TAGS: ReadonlySet<string> = new Set(['A', 'BUTTON', 'INPUT', 'SELECT', 'TEXTAREA', 'LABEL', 'SUMMARY']);
const INTERACTIVE_ROLES: ReadonlySet<string> = new Set(['button', 'link', 'menuitem', 'tab', 'checkbox', 'radio', 'switch', 'option']);

function interactive(el: Element): boolean {
  if (INTERACTIVE_TAGS.has(el.tagName.toUpperCase())) return true;
  const editable = el.getAttribute('contenteditable');
  if (editable !== null && editable !== 'false') return true;
  const tabindex = el.getAttribute('tabindex');
  if (tabindex !== null && tabindex.trim() !== '-1') return true;
  const role = el.getAttribute('role');
  return role !== null && INTERACTIVE_ROLES.has(role);
}

/** Whether a press at this path moves the window: the nearest deciding element says so. */
export function isDragPress(path: readonly EventTarget[], target: EventTarget | null): boolean {
  for (const node of path) {
    if (!(node instanceof Element)) continue;
    const value = node.getAttribute(DRAG_ATTR);
    if (value === null) {
      if (interactive(node)) return false;
      continue;
    }
    if (value === 'false') return false;
    if (value === 'deep') return true;
    if (value === 'true' || value === '') return node === target;
  }
  return false;
}

/** Installs the page-wide drag handling; runs after the page's own handlers (bubbling phase). */
export function installDragRegions(doc: Document = document): () => void {
  const onDown = (e: MouseEvent) => {
    if (e.button !== 0 || (e.detail !== 1 && e.detail !== 2)) return;
    if (!isDragPress(e.composedPath(), e.target)) return;
    e.preventDefault();
    e.stopImmediatePropagation();
    const sent = e.detail === 2 ? windowApi.toggleMaximize() : windowApi.startDragging();
    sent.catch(() => undefined);
  };
  doc.addEventListener('mousedown', onDown);
  return () => doc.removeEventListener('mousedown', onDown);
}
