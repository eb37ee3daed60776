import { afterEach } from 'vitest';
import { cleanup } from '@testing-library/react';

afterEach(() => {
  cleanup();
  delete window.__QLM_BRIDGE__;
  localStorage.clear();
});
