import { useEffect } from 'react';
import { startGameUpdateWatcher } from '../../shared/api';
import { ErrorBoundary } from '../boundary/ErrorBoundary';
import { GameStatesProvider } from '../providers/GameStatesProvider';
import { GameNameProvider } from '../gamename/GameNameProvider';
import { ServerStatusProvider } from '../providers/ServerStatusProvider';
import { SocialProvider } from '../social/SocialProvider';
import { followInviteStart } from '../play/inviteStart';
import { PlaySlotProvider } from '../play/PlaySlot';
import { ConvertSlotProvider } from '../wallet/convertSlots';
import { AppShell } from './AppShell';

function GameUpdateWatcher() {
  useEffect(() => startGameUpdateWatcher(), []);
  return null;
}

/** What the player sees once signed in without restrictions; unmounting it stops its polls. */
export function SignedInTree() {
  return (
    <ServerStatusProvider>
      <GameStatesProvider>
        <ErrorBoundary scope="updates" fallback="silent" retryAfterMs={5000}>
          <GameUpdateWatcher />
        </ErrorBoundary>
        <ErrorBoundary scope="shell">
          <SocialProvider onInviteAccepted={(_, acceptance) => followInviteStart(acceptance)}>
            <GameNameProvider>
              <PlaySlotProvider>
                <ConvertSlotProvider>
                  <AppShell />
                </ConvertSlotProvider>
              </PlaySlotProvider>
            </GameNameProvider>
          </SocialProvider>
        </ErrorBoundary>
      </GameStatesProvider>
    </ServerStatusProvider>
  );
}
