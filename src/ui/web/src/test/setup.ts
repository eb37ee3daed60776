import { afterEach, beforeAll } from 'vitest';
import { cleanup, configure } from '@testing-library/react';
import { loadAllPages } from '../main/shell/PageHost';
import { loadSignedInTree } from '../main/shell/signedInTreeSlot';
import { loadAllTables } from '../shared/i18n/tables';

// The running interface loads a language's table when it is chosen and the signed-in shell once
// the sign-in screens are drawn, each page when it is first opened; screens under test switch
// languages, sign in and change pages at once, so every table, the shell and its pages are there
// from the start.
// A screen's `findBy…` and `waitFor` wait as long as it takes to settle, up to this: the suite runs
// beside the core's tests, and on a loaded machine a dialog took longer than the default second.
configure({ asyncUtilTimeout: 10000 });

beforeAll(async () => {
  await Promise.all([loadAllTables(), loadSignedInTree(), loadAllPages()]);
});

afterEach(() => {
  cleanup();
  delete window.__QLM_BRIDGE__;
  localStorage.clear();
});
