/**
 * In a browser's application window (how the launcher shows this window where it has no web view
 * of its own) the window is opened at the size the page was made for, and the title bar takes its
 * height from the page: the buttons at the bottom and the logo at the top are then cut. The window
 * grows once by what its frame takes, so the page gets its whole size. A tab or a web view whose
 * window is the page's own size has nothing to grow, and a browser that refuses the request keeps
 * its size.
 */
export function fitWindowToPage(): void {
  const width = Math.max(0, window.outerWidth - window.innerWidth);
  const height = Math.max(0, window.outerHeight - window.innerHeight);
  if (width === 0 && height === 0) return;
  try {
    window.resizeBy(width, height);
  } catch {
    /* the window keeps its size */
  }
}
