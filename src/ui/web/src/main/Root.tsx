import { AuthGate } from './auth/AuthGate';
import { AuthProvider } from './auth/AuthProvider';
import { ErrorBoundary } from './boundary/ErrorBoundary';
import { HostLayer } from './host/HostLayer';
import { NoticesProvider } from './providers/NoticesProvider';
import { PolicyProvider } from './providers/PolicyProvider';
import { ServersProvider } from './providers/ServersProvider';
import { RealmPromptProvider } from './servers/RealmPromptProvider';
import { TitleBar } from './titlebar/TitleBar';

/** The main window's whole interface, outermost provider first. */
export function Root() {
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
