import { useEffect, useState } from 'react';
import { startFirstRunDetection } from '../../shared/api';
import { LauncherUpdateNotice } from '../updates/LauncherUpdateNotice';
import { useAuth } from './AuthProvider';
import { CaptchaToast } from './CaptchaToast';
import { ConsentScreen } from './ConsentScreen';
import { EmailCodeScreen } from './EmailCodeScreen';
import { EmailProofScreen } from './EmailProofScreen';
import { gateScreen } from './gateScreen';
import { startLauncherUpdatePoll } from './launcherUpdatePoll';
import { LinkConfirmScreen } from './LinkConfirmScreen';
import { MfaScreen } from './MfaScreen';
import { PasswordResetScreen } from './PasswordResetScreen';
import { RegisterScreen } from './RegisterScreen';
import { SignInScreen } from './SignInScreen';
import { ActionNeededScreen, RestoreFailedCard, RestoringCard } from './StatusCards';

import { SignedInTreeSlot, preloadSignedInTree } from '../shell/signedInTreeSlot';

/** The one screen the sign-in state calls for. The register mode lives as long as the gate. */
function GateScreen({ createAccount, setCreateAccount }: { createAccount: boolean; setCreateAccount: (on: boolean) => void }) {
  const { status, restrictions, oauthConsent, backToSignIn } = useAuth();
  switch (gateScreen(status, restrictions, createAccount)) {
    case 'status':
      return <RestoringCard />;
    case 'restoreFailed':
      return <RestoreFailedCard />;
    case 'mfa':
      return <MfaScreen />;
    case 'linkConfirm':
      return <LinkConfirmScreen />;
    case 'oauthConsent':
      return <ConsentScreen provider={oauthConsent?.provider ?? 'google'} />;
    case 'emailCode':
      return (
        <EmailCodeScreen
          onBack={() => {
            setCreateAccount(false);
            void backToSignIn();
          }}
        />
      );
    case 'passwordReset':
      return <PasswordResetScreen />;
    case 'consent':
      return <ConsentScreen provider={null} />;
    case 'emailProof':
      return <EmailProofScreen />;
    case 'actionNeeded':
      return <ActionNeededScreen />;
    case 'shell':
      return <SignedInTreeSlot />;
    case 'register':
      return <RegisterScreen onBackToLogin={() => setCreateAccount(false)} />;
    case 'signIn':
      return <SignInScreen onCreateAccount={() => setCreateAccount(true)} />;
  }
}

/** One screen chosen from the sign-in state, then the toasts that stand over every screen. */
export function AuthGate() {
  const [createAccount, setCreateAccount] = useState(false);
  useEffect(() => startFirstRunDetection(), []);
  useEffect(() => startLauncherUpdatePoll(), []);
  useEffect(() => preloadSignedInTree(), []);
  return (
    <>
      <GateScreen createAccount={createAccount} setCreateAccount={setCreateAccount} />
      <LauncherUpdateNotice />
      <CaptchaToast />
    </>
  );
}
