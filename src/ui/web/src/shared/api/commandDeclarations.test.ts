import { describe, expect, it } from 'vitest';
import declared from '../../generated/commands.json';
import { FakeBridge } from '../../test/fakeBridge';
import { accountApi, accountRows } from './accountApi';
import { downloadsApi, downloadsRows, downloadsViewStore } from './downloadsApi';
import { gameNameApi, gameNameRows } from './gameNameApi';
import { gameUpdateViewStore } from './gameUpdateView';
import {
  gamesApi,
  gamesRows,
  maintenanceApi,
  maintenanceRows,
  moduleApi,
  moduleRows,
  windowApi,
  windowRows,
} from './gamesApi';
import { libraryApi, libraryRows } from './libraryApi';
import { payApi, payRows } from './payApi';
import { socialApi, socialRows } from './socialApi';
import * as standalone from './standalone';
import { systemLanguages } from './systemLanguages';
import { paramKey, type CommandRow } from './declare';

interface DeclaredArg {
  key: string;
  type: 'text' | 'flag' | 'u32' | 'number' | 'record';
  optional: boolean;
}
interface Declared {
  name: string;
  kind: 'sync' | 'async';
  args: DeclaredArg[];
}
const table = new Map((declared as Declared[]).map((d) => [d.name, d]));

type Method = (...a: never[]) => unknown;
type Area = [string, Record<string, CommandRow>, Record<string, Method>];

const standaloneCalls: Record<string, Method> = {
  ...(standalone as unknown as Record<string, Method>),
  downloadsView: () => downloadsViewStore.refresh(),
  gameUpdateView: () => gameUpdateViewStore.refresh(),
  systemLanguages: () => systemLanguages(),
  launcherRelaunch: () => standalone.launcherInstallUpdate(),
};

const areas: Area[] = [
  ['accountApi', accountRows, accountApi],
  ['socialApi', socialRows, socialApi],
  ['gameNameApi', gameNameRows, gameNameApi],
  ['payApi', payRows, payApi],
  ['downloadsApi', downloadsRows, downloadsApi],
  ['gamesApi', gamesRows, gamesApi],
  ['windowApi', windowRows, windowApi],
  ['maintenanceApi', maintenanceRows, maintenanceApi],
  ['moduleApi', moduleRows, moduleApi],
  ['libraryApi', libraryRows, libraryApi],
  ['standalone', standaloneRows(), standaloneCalls],
];

function standaloneRows(): Record<string, CommandRow> {
  return standalone.standaloneRows;
}

// Arguments the interface fixes itself instead of taking them from the caller.
const fixed: Record<string, Record<string, unknown>> = {
  game_update_verify: { gameId: 'gravewind' },
  game_update_view: { gameId: 'gravewind' },
};

function sample(arg: DeclaredArg): unknown {
  switch (arg.type) {
    case 'text':
      return `v-${arg.key}`;
    case 'flag':
      return true;
    case 'u32':
      return 7;
    case 'number':
      return 0.92;
    case 'record':
      return { of: arg.key };
  }
}

async function sentArgs(method: Method, values: unknown[], command: string): Promise<object | undefined> {
  const bridge = new FakeBridge().onAny(() => null).install();
  const result = (method as (...a: unknown[]) => unknown)(...values);
  await Promise.resolve(result).catch(() => undefined);
  await new Promise((r) => setTimeout(r, 0));
  const hit = bridge.calls.find((c) => c.cmd === command);
  expect(hit, `${command} was not sent`).toBeDefined();
  return hit?.args;
}

describe('every area method sends exactly the declared arguments', () => {
  for (const [area, rows, api] of areas) {
    for (const [name, row] of Object.entries(rows)) {
      it(`${area}.${name} → ${row.command}`, async () => {
        const decl = table.get(row.command);
        expect(decl, `${row.command} is not declared by the core`).toBeDefined();
        if (!decl) return;
        const method = api[name];
        expect(method, `${area}.${name} missing`).toBeTypeOf('function');
        if (!method) return;
        expect(row.params.map(paramKey).sort()).toEqual(decl.args.map((a) => a.key).sort());

        const byKey = new Map(decl.args.map((a) => [a.key, a]));
        const full = row.params.map((p) => sample(byKey.get(paramKey(p))!));
        const sentFull = await sentArgs(method, fixed[row.command] ? [] : full, row.command);
        if (decl.args.length === 0) {
          expect(sentFull).toBeUndefined();
          return;
        }
        const expectedFull = fixed[row.command] ?? Object.fromEntries(decl.args.map((a) => [a.key, sample(a)]));
        expect(sentFull).toEqual(expectedFull);

        // Leaving out everything but the required values: optional ones go as null, switches as false.
        const required = row.params.map((p) => (typeof p === 'string' ? sample(byKey.get(p)!) : undefined));
        const sentMin = await sentArgs(method, fixed[row.command] ? [] : required, row.command);
        const expectedMin =
          fixed[row.command] ??
          Object.fromEntries(
            row.params.map((p) => [paramKey(p), typeof p === 'string' ? sample(byKey.get(p)!) : p.default]),
          );
        expect(sentMin).toEqual(expectedMin);
        for (const p of row.params) {
          const a = byKey.get(paramKey(p))!;
          // What the core may go without, the interface always fills in; a switch defaults to off.
          if (a.optional) expect(typeof p, `${a.key} needs a default`).toBe('object');
          if (a.type === 'flag' && typeof p === 'object') expect(p.default).toBe(false);
        }
      });
    }
  }
});

describe('a call answers the reply type its command declares', () => {
  it('takes the type from the declaration, not from the call site', async () => {
    new FakeBridge()
      .on('window_is_maximized', () => true)
      .on('native_get_log_paths', () => ({ sessionsRoot: '/logs', latestSessionDir: null }))
      .install();
    const maximized: boolean = await windowApi.isMaximized();
    const paths = await standalone.getLogPaths();
    const root: string = paths.sessionsRoot;
    const latest: string | null = paths.latestSessionDir;
    expect([maximized, root, latest]).toEqual([true, '/logs', null]);
    // @ts-expect-error the answer is a flag, not a text
    const wrong: string = await windowApi.isMaximized();
    // @ts-expect-error the record declares no such key
    void paths.sessionsFolder;
    expect(wrong).toBe(true);
  });

  it('every declared command has a reply shape in the exported file', () => {
    const untyped = (declared as (Declared & { reply?: { type: string } })[]).filter((d) => !d.reply?.type);
    expect(untyped.map((d) => d.name)).toEqual([]);
  });
});
