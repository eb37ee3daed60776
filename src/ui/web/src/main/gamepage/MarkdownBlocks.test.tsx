import { afterEach, describe, expect, it, vi } from 'vitest';
import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { resetLanguagesForTest } from '../../shared/i18n/languageState';
import { MarkdownBlocks } from './MarkdownBlocks';
import type { MarkdownBlock } from './moduleContent';

afterEach(() => resetLanguagesForTest());

const text = (t: string) => ({ kind: 'text', text: t });

describe('news bodies', () => {
  it('draws the core’s blocks as elements and every text as text', async () => {
    const onLink = vi.fn();
    const blocks: MarkdownBlock[] = [
      { kind: 'heading', level: 2, children: [text('Highlights')] },
      { kind: 'heading', level: 3, children: [text('Smaller')] },
      {
        kind: 'list',
        ordered: false,
        items: [
          { children: [{ kind: 'strong', children: [text('new')] }, text(' map')] },
          { children: [text('fixes')], sublist: { ordered: true, items: [[{ kind: 'code', text: '<b>ember</b>' }]] } },
        ],
      },
      {
        kind: 'paragraph',
        children: [
          text('Read '),
          { kind: 'link', url: 'https://news.example.net/season', text: 'the notes' },
          text(' or <script>alert(1)</script> [x](javascript:alert(2))'),
          { kind: 'link', url: 42, text: 'broken' },
          { kind: 'image', url: 'https://x.example/a.png' },
        ],
      },
      { kind: 'html', html: '<img src=x onerror=alert(3)>' },
    ];
    const { container } = render(<MarkdownBlocks blocks={blocks} onLink={onLink} />);
    expect(screen.getByRole('heading', { level: 4, name: 'Highlights' })).toBeTruthy();
    expect(screen.getByRole('heading', { level: 5, name: 'Smaller' })).toBeTruthy();
    expect(container.querySelector('ul > li > strong')?.textContent).toBe('new');
    expect(container.querySelector('ul > li > ol > li > code')?.textContent).toBe('<b>ember</b>');
    expect(container.querySelectorAll('script, img, b, a')).toHaveLength(0);
    expect(container.querySelector('p')?.textContent).toBe('Read the notes or <script>alert(1)</script> [x](javascript:alert(2))');

    const links = screen.getAllByRole('button');
    expect(links).toHaveLength(1);
    expect(links[0]!.getAttribute('title')).toBe('news.example.net');
    await userEvent.click(screen.getByRole('button', { name: 'the notes (opens in your browser after you confirm)' }));
    expect(onLink).toHaveBeenCalledWith('https://news.example.net/season');
  });
});
