import type { ArgKey, CommandName, CommandReplies } from '../../generated/interface';
import { call } from './call';

/**
 * One argument of a command as the interface sends it: a plain key is passed as given; a key with
 * a default takes it when the caller leaves the value out (optional values go as null, switches as
 * false), so the argument object always holds every declared key.
 */
export type Param<K extends string = string> =
  | K
  | { readonly key: K; readonly default: null | boolean | string | number };

/** A command of the core with the keys the interface sends it; its reply type is the command's. */
export interface CommandRow<N extends CommandName = CommandName> {
  readonly command: N;
  readonly params: readonly Param[];
}

/** A row names a command the core declares and only keys that command reads. */
export function cmd<N extends CommandName>(command: N, ...params: Param<ArgKey<N>>[]): CommandRow<N> {
  return { command, params };
}
export const optional = <K extends string>(key: K): Param<K> => ({ key, default: null });
export const flag = <K extends string>(key: K): Param<K> => ({ key, default: false });
export const withDefault = <K extends string>(key: K, value: string | number): Param<K> => ({ key, default: value });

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

/** Calls the row's command; the answer has the reply type the core declares for it. */
export function send<N extends CommandName>(row: CommandRow<N>, ...values: unknown[]): Promise<CommandReplies[N]> {
  return call(row.command, argsOf(row, values));
}
