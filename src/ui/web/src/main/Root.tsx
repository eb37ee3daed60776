import { AuthGate } from './auth/AuthGate';
import { AuthProvider } from './auth/AuthProvider';
import { ErrorBoundary } from './boundary/ErrorBoundary';
import { getHost } from '../shared/bridge/host';
import { HostLayer } from './host/HostLayer';
import { LauncherEnded } from './host/LauncherEnded';
import { useHostEnded } from './host/useHostSignals';
import { NoticesProvider } from './providers/NoticesProvider';
import { PolicyProvider } from './providers/PolicyProvider';
import { ServersProvider } from './providers/ServersProvider';
import { RealmPromptProvider } from './servers/RealmPromptProvider';
import { TitleBar } from './titlebar/TitleBar';

/** The main window's whole interface, outermost provider first. */
export function Root() {
  // Once the launcher has ended, its screens no longer work: the page says so in their place.
  const ended = useHostEnded(getHost());
  if (ended) return <LauncherEnded />;
  return (
    <ErrorBoundary scope="app" fallback="window" chrome={<TitleBar />}>
      <NoticesProvider>
        <ServersProvider>
          <RealmPromptProvider>
            <AuthProvider>
              <PolicyProvider>
                <AuthGate />
                <TitleBar />
              </PolicyProvider>
            </AuthProvider>
          </RealmPromptProvider>
        </ServersProvider>
      </NoticesProvider>
      <HostLayer />
    </ErrorBoundary>
  );
}
