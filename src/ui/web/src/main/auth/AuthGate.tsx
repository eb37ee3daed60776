import { useEffect, useState } from 'react';
import { startFirstRunDetection, startGameUpdateWatcher } from '../../shared/api';
import { ErrorBoundary } from '../boundary/ErrorBoundary';
import { GameStatesProvider } from '../providers/GameStatesProvider';
import { ServerStatusProvider } from '../providers/ServerStatusProvider';
import { AppShell } from '../shell/AppShell';
import { useAuth } from './AuthProvider';
import { gateScreen } from './gateScreen';
import { startLauncherUpdatePoll } from './launcherUpdatePoll';
import { PendingStepScreen, RegisterScreen, SignInScreen } from './SignInScreens';
import { ActionNeededScreen, RestoreFailedCard, RestoringCard } from './StatusCards';
import { CaptchaToast } from './CaptchaToast';
import { LauncherUpdateToast } from '../updates/LauncherUpdateToast';

function GameUpdateWatcher() {
  useEffect(() => startGameUpdateWatcher(), []);
  return null;
}

/** What the player sees once signed in without restrictions; unmounting it stops its polls. */
function SignedInTree() {
  return (
    <ServerStatusProvider>
      <GameStatesProvider>
        <ErrorBoundary scope="updates" fallback="silent" retryAfterMs={5000}>
          <GameUpdateWatcher />
        </ErrorBoundary>
        <ErrorBoundary scope="shell">
          <AppShell />
        </ErrorBoundary>
      </GameStatesProvider>
    </ServerStatusProvider>
  );
}

/** One screen chosen from the sign-in state, then the toasts that stand over every screen. */
export function AuthGate() {
  const { status, restrictions, backToSignIn } = useAuth();
  const [createAccount, setCreateAccount] = useState(false);
  useEffect(() => startFirstRunDetection(), []);
  useEffect(() => startLauncherUpdatePoll(), []);
  return (
    <>
      <GateScreen status={status} restrictions={restrictions} createAccount={createAccount} setCreateAccount={setCreateAccount} backToSignIn={backToSignIn} />
      <LauncherUpdateToast />
      <CaptchaToast />
    </>
  );
}

function GateScreen({
  status,
  restrictions,
  createAccount,
  setCreateAccount,
  backToSignIn,
}: {
  status: ReturnType<typeof useAuth>['status'];
  restrictions: readonly string[];
  createAccount: boolean;
  setCreateAccount: (on: boolean) => void;
  backToSignIn: () => Promise<void>;
}) {
  switch (gateScreen(status, restrictions, createAccount)) {
    case 'status':
      return <RestoringCard />;
    case 'restoreFailed':
      return <RestoreFailedCard />;
    case 'emailCode':
      return (
        <PendingStepScreen
          onBack={() => {
            setCreateAccount(false);
            void backToSignIn();
          }}
        />
      );
    case 'mfa':
    case 'linkConfirm':
    case 'oauthConsent':
    case 'passwordReset':
    case 'consent':
    case 'emailProof':
      return <PendingStepScreen />;
    case 'actionNeeded':
      return <ActionNeededScreen />;
    case 'shell':
      return <SignedInTree />;
    case 'register':
      return <RegisterScreen onBackToLogin={() => setCreateAccount(false)} />;
    case 'signIn':
      return <SignInScreen onCreateAccount={() => setCreateAccount(true)} />;
  }
}
