import type { CallFailure } from './callFailure';
import { send, type CommandRow } from './declare';

export interface Area {
  failure: (value: unknown) => CallFailure;
  error: (failure: CallFailure) => Error;
  badReply: string;
}

/**
 * A call of a wrapped area: a rejection becomes the area's typed error, and a reply that fails its
 * shape check (when the method has one) becomes the area's bad-reply failure.
 */
export async function wrappedSend<T>(
  area: Area,
  check: ((reply: unknown) => boolean) | null,
  row: CommandRow,
  ...values: unknown[]
): Promise<T> {
  let reply: unknown;
  try {
    reply = await send(row, ...values);
  } catch (e) {
    throw area.error(area.failure(e));
  }
  if (check && !check(reply)) throw area.error({ code: area.badReply, status: 0 });
  return reply as T;
}
