import { Component, type ReactNode } from 'react';
import { act, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { ChunkSlot, chunk } from './chunkSlot';

class Catch extends Component<{ children: ReactNode }, { error: unknown }> {
  override state = { error: null as unknown };
  static getDerivedStateFromError(error: unknown) {
    return { error };
  }
  override render() {
    return this.state.error ? <p role="alert">{String(this.state.error)}</p> : this.props.children;
  }
}

const Page = ({ name }: { name: string }) => <h1>{name}</h1>;

describe('a screen that is a chunk of its own', () => {
  it('draws nothing until its chunk comes, then draws it; later slots draw it at once', async () => {
    let arrive!: (c: typeof Page) => void;
    const importer = vi.fn(() => new Promise<typeof Page>((r) => (arrive = r)));
    const page = chunk(importer);
    const first = render(<ChunkSlot of={page} props={{ name: 'store' }} />);
    expect(first.container.innerHTML).toBe('');
    await act(async () => arrive(Page));
    expect(screen.getByRole('heading', { name: 'store' })).toBeTruthy();
    first.unmount();

    // A chunk already there is drawn in the first render: an animated page change pictures it.
    const html = render(<ChunkSlot of={page} props={{ name: 'again' }} />).container.innerHTML;
    expect(html).toBe('<h1>again</h1>');
    expect(importer).toHaveBeenCalledTimes(1);
  });

  it('shows a failed load to the error boundary and fetches it again on the next ask', async () => {
    const importer = vi
      .fn<() => Promise<typeof Page>>()
      .mockRejectedValueOnce(new TypeError('chunk gone'))
      .mockResolvedValue(Page);
    const page = chunk(importer);
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    render(
      <Catch>
        <ChunkSlot of={page} props={{ name: 'wallet' }} />
      </Catch>,
    );
    expect((await screen.findByRole('alert')).textContent).toContain('chunk gone');
    await expect(page.load()).resolves.toBe(Page);
    expect(importer).toHaveBeenCalledTimes(2);
  });

  it('follows a slot handed another chunk', async () => {
    const a = chunk(async () => () => <p>a</p>);
    const b = chunk(async () => () => <p>b</p>);
    await a.load();
    const view = render(<ChunkSlot of={a} props={{}} />);
    expect(view.container.textContent).toBe('a');
    view.rerender(<ChunkSlot of={b} props={{}} />);
    expect(view.container.textContent).toBe('');
    expect(await screen.findByText('b')).toBeTruthy();
  });
});
