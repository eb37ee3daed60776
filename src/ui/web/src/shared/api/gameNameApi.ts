import { GameNameCallError, gameNameFailure } from './callFailure';
import * as c from './checks/gameNameChecks';
import { cmd } from './declare';
import { wrappedSend, type Area } from './wrapped';

const area: Area = { failure: gameNameFailure, error: (f) => new GameNameCallError(f), badReply: 'INVALID_RESPONSE' };

export const gameNameRows = {
  state: cmd('native_gamename_state', 'gameId'),
  availability: cmd('native_gamename_availability', 'gameId', 'name'),
  claim: cmd('native_gamename_claim', 'gameId', 'name'),
} as const;

export const gameNameApi = {
  state: (gameId: string) => wrappedSend(area, c.nameState, gameNameRows.state, gameId),
  availability: (gameId: string, name: string) =>
    wrappedSend(area, c.availability, gameNameRows.availability, gameId, name),
  claim: (gameId: string, name: string) => wrappedSend(area, c.claim, gameNameRows.claim, gameId, name),
};
