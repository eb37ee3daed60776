import { GAME_STATES_REFRESH_EVENT, gameUpdateViewStore } from '../../shared/api';
import { parse_core_error } from '../../shared/errors/messages';
import { UPDATING_CODE } from './playModel';

type Rec = Record<string, unknown>;
const asRecord = (v: unknown): Rec | null => (typeof v === 'object' && v !== null && !Array.isArray(v) ? (v as Rec) : null);

/**
 * After a party invite was accepted: a game the acceptance started (or found running) shows as
 * running at once, and a start that met an overlay update shows that update without waiting for
 * the next poll. The invite's own row tells the outcome.
 */
export function followInviteStart(acceptance: unknown, win: Window = window): void {
  const launch = asRecord(asRecord(acceptance)?.launch);
  if (launch?.state === 'started' || launch?.state === 'running') win.dispatchEvent(new Event(GAME_STATES_REFRESH_EVENT));
  else if (launch?.state === 'failed' && parse_core_error(launch.code)?.code === UPDATING_CODE) gameUpdateViewStore.refresh();
}
