import { call } from './call';

/**
 * One argument of a command as the interface sends it: a plain key is passed as given; a key with
 * a default takes it when the caller leaves the value out (optional values go as null, switches as
 * false), so the argument object always holds every declared key.
 */
export type Param = string | { readonly key: string; readonly default: null | boolean | string | number };

export interface CommandRow {
  readonly command: string;
  readonly params: readonly Param[];
}

export function cmd(command: string, ...params: Param[]): CommandRow {
  return { command, params };
}
export const optional = (key: string): Param => ({ key, default: null });
export const flag = (key: string): Param => ({ key, default: false });
export const withDefault = (key: string, value: string | number): Param => ({ key, default: value });

export function paramKey(p: Param): string {
  return typeof p === 'string' ? p : p.key;
}

/** The argument object of a call; a command without parameters sends none. */
export function argsOf(row: CommandRow, values: readonly unknown[]): Record<string, unknown> | undefined {
  if (row.params.length === 0) return undefined;
  const args: Record<string, unknown> = {};
  row.params.forEach((p, i) => {
    const v = values[i];
    if (typeof p === 'string') args[p] = v;
    else args[p.key] = v === undefined ? p.default : v;
  });
  return args;
}

export function send<T = unknown>(row: CommandRow, ...values: unknown[]): Promise<T> {
  return call<T>(row.command, argsOf(row, values));
}
