import { GRAVEWIND } from '../catalog';
import { call } from './call';
import { ViewStore } from './viewStore';

export const gameUpdateViewStore = new ViewStore<unknown>(
  () => call('game_update_view', { gameId: GRAVEWIND }),
  false,
);
