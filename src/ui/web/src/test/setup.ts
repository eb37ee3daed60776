import { afterEach, beforeAll } from 'vitest';
import { cleanup, configure } from '@testing-library/react';
import { loadSignedInTree } from '../main/shell/signedInTreeSlot';
import { loadAllTables } from '../shared/i18n/tables';

// The running interface loads a language's table when it is chosen and the signed-in shell once
// the sign-in screens are drawn; screens under test switch languages and sign in at once, so
// every table and the shell are there from the start.
// A screen's `findBy…` and `waitFor` wait as long as it takes to settle, up to this: the suite runs
// beside the core's tests, and on a loaded machine a dialog took longer than the default second.
configure({ asyncUtilTimeout: 10000 });

beforeAll(async () => {
  await Promise.all([loadAllTables(), loadSignedInTree()]);
});

afterEach(() => {
  cleanup();
  delete window.__QLM_BRIDGE__;
  localStorage.clear();
});
