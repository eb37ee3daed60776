import { afterEach, beforeAll } from 'vitest';
import { cleanup } from '@testing-library/react';
import { loadSignedInTree } from '../main/shell/signedInTreeSlot';
import { loadAllTables } from '../shared/i18n/tables';

// The running interface loads a language's table when it is chosen and the signed-in shell once
// the sign-in screens are drawn; screens under test switch languages and sign in at once, so
// every table and the shell are there from the start.
beforeAll(async () => {
  await Promise.all([loadAllTables(), loadSignedInTree()]);
});

afterEach(() => {
  cleanup();
  delete window.__QLM_BRIDGE__;
  localStorage.clear();
});
