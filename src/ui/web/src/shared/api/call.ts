import type { CommandName, CommandReplies } from '../../generated/interface';
import { getBridge } from '../bridge/bridge';
import { noteFailure } from './sessionEnded';

/** The failure text the call answers when the page has no command channel. */
export const NOT_HOSTED = 'not hosted by the application';

/** A framework or plug-in command ("plugin:NAME|COMMAND"), granted by the core's own table. */
export type PluginCommand = `plugin:${string}|${string}`;

/**
 * The one command call of the interface: name and argument object in, the core's JSON answer out,
 * typed as the command's declared reply (a framework command's answer is a value to check).
 * A rejection carries the core's failure value unchanged (a coded error text, a framework text or a
 * service error record). A failure that says the account session is over is also told to the
 * sign-in state (`onSessionEnded`).
 */
export function call<N extends CommandName>(cmd: N, args?: Record<string, unknown>): Promise<CommandReplies[N]>;
export function call(cmd: PluginCommand, args?: Record<string, unknown>): Promise<unknown>;
export function call(cmd: CommandName | PluginCommand, args?: Record<string, unknown>): Promise<unknown> {
  const bridge = getBridge();
  if (!bridge) return Promise.reject(NOT_HOSTED);
  try {
    const answer = args === undefined ? bridge.invoke(cmd) : bridge.invoke(cmd, args);
    return (answer as Promise<unknown>).catch((failure: unknown) => {
      noteFailure(failure);
      throw failure;
    });
  } catch (e) {
    return Promise.reject(e);
  }
}
