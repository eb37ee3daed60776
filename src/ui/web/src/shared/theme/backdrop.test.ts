import { describe, expect, it } from 'vitest';
import { markBackdrop } from './backdrop';

describe('the backdrop mark', () => {
  it('says none only where the unprefixed blur is not supported', () => {
    const root = document.createElement('html');
    markBackdrop(root, (p) => p === 'backdrop-filter');
    expect(root.dataset.backdrop).toBe('blur');
    // A web view that still parses the prefixed property but draws no blur.
    markBackdrop(root, (p) => p === '-webkit-backdrop-filter');
    expect(root.dataset.backdrop).toBe('none');
  });
});
