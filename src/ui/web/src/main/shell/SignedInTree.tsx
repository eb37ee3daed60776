import { useEffect } from 'react';
import { firstRunFlag, startGameUpdateWatcher } from '../../shared/api';
import { ErrorBoundary } from '../boundary/ErrorBoundary';
import { GameStatesProvider } from '../providers/GameStatesProvider';
import { GameNameProvider } from '../gamename/GameNameProvider';
import { ServerStatusProvider } from '../providers/ServerStatusProvider';
import { SocialProvider } from '../social/SocialProvider';
import { followInviteStart } from '../play/inviteStart';
import { PlaySlotProvider } from '../play/PlaySlot';
import { ConvertSlotProvider } from '../wallet/convertSlots';
import { AppShell } from './AppShell';
import { firstPage } from './navigation';
import { loadPage } from './PageHost';

function GameUpdateWatcher() {
  useEffect(() => startGameUpdateWatcher(), []);
  return null;
}

/**
 * Fetches the chunk of the page the shell opens on, so the shell is drawn with its page and not
 * with an empty content area first. A page that cannot load is left to its slot to show.
 */
export const loadFirstPage = () =>
  loadPage(firstPage(firstRunFlag.get())).then(
    () => undefined,
    () => undefined,
  );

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
