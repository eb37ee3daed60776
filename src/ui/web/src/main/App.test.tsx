import { describe, expect, it } from 'vitest';
import { render, waitFor } from '@testing-library/react';
import { App } from './App';
import { FakeBridge } from '../test/fakeBridge';

describe('main page start-up', () => {
  it('asks the core for the system languages through the bridge', async () => {
    const bridge = new FakeBridge().on('native_system_languages', () => ['pl-PL', 'en-US']).install();
    const { container } = render(<App />);
    await waitFor(() => expect(container.querySelector('[data-languages]')?.getAttribute('data-languages')).toBe('pl-PL,en-US'));
    expect(bridge.calls).toEqual([{ cmd: 'native_system_languages', args: undefined }]);
  });

  it('renders without a command channel when not hosted', async () => {
    const { container } = render(<App />);
    await waitFor(() => expect(container.querySelector('[data-languages]')?.getAttribute('data-languages')).toBe(''));
  });
});
