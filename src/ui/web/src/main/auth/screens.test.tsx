import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { FakeBridge } from '../../test/fakeBridge';
import { AuthGate } from './AuthGate';
import { AuthProvider } from './AuthProvider';

const VERSIONS = { termsVersion: '2026-12-11', privacyVersion: '2026-12-10' };
const ACCOUNT = { accountId: 'acc-1', displayName: 'wren', email: 'wren@example.org', emailVerified: true, locale: 'en' };
const session = (restrictions: string[] = [], account: object = ACCOUNT) => ({ type: 'session', session: { account, restrictions } });
const reject = (record: unknown) => () => {
  throw record;
};
const flush = () => act(async () => undefined);
const calls = (b: FakeBridge, cmd: string) => b.calls.filter((c) => c.cmd === cmd).map((c) => c.args);

function bridgeWith(restore: unknown = null) {
  return new FakeBridge()
    .on('qlmid_restore', () => restore)
    .on('qlmid_legal_documents', () => VERSIONS)
    .onAny(() => null)
    .install();
}

async function mount() {
  const view = render(
    <AuthProvider>
      <AuthGate />
    </AuthProvider>,
  );
  await flush();
  return view;
}
const type = (label: string | RegExp, value: string) => fireEvent.change(screen.getByLabelText(label), { target: { value } });
const press = (name: string | RegExp) => fireEvent.click(screen.getByRole('button', { name }));
const alert = () => screen.getByRole('alert').textContent;

afterEach(() => vi.useRealTimers());

describe('signing in', () => {
  it('asks for both fields, then signs in; a captcha refusal offers the retry through the captcha', async () => {
    const bridge = bridgeWith();
    let first = true;
    bridge.on('qlmid_login', () => {
      if (first) {
        first = false;
        throw { code: 'AUTH_CAPTCHA_REQUIRED', status: 403 };
      }
      return session();
    });
    await mount();
    press('Sign in');
    expect(alert()).toBe('Enter your email and password.');
    type('Email', 'wren@example.org');
    type('Password', 'hunter22');
    press('Sign in');
    await flush();
    expect(alert()).toContain('Complete the verification to continue.');
    press('Verify and try again');
    await flush();
    expect(calls(bridge, 'qlmid_login')).toEqual([
      { email: 'wren@example.org', password: 'hunter22', withCaptcha: false },
      { email: 'wren@example.org', password: 'hunter22', withCaptcha: true },
    ]);
    expect(document.querySelector('.shell')).not.toBeNull();
  });

  it('the password toggle shows and hides the password', async () => {
    bridgeWith();
    await mount();
    const field = screen.getByLabelText('Password') as HTMLInputElement;
    expect(field.type).toBe('password');
    press('Show password');
    expect(field.type).toBe('text');
    expect(screen.getByRole('button', { name: 'Hide password' }).textContent).toBe('Hide');
  });

  it('an unverified e-mail goes to the code screen: digits only, a running resend count-down, the rate-limit cooldown', async () => {
    vi.useFakeTimers();
    const bridge = bridgeWith().on('qlmid_login', reject({ code: 'AUTH_EMAIL_UNVERIFIED', status: 403 }));
    await mount();
    type('Email', ' new@example.org ');
    type('Password', 'hunter22');
    press('Sign in');
    await flush();
    expect(screen.getByRole('heading', { name: 'Check your email' })).toBeTruthy();
    expect(screen.getByText('Enter the 6-digit code we sent to new@example.org.')).toBeTruthy();
    // The code is what the screen asks for: its field has the focus.
    expect(document.activeElement).toBe(screen.getByLabelText('6-digit code'));
    type('6-digit code', '2a4-6 8 1 0 9');
    expect((screen.getByLabelText('6-digit code') as HTMLInputElement).value).toBe('246810');
    const resend = screen.getByRole('button', { name: /Resend code/ });
    expect(resend.textContent).toBe('Resend code in 60 s');
    expect(resend).toHaveProperty('disabled', true);
    await act(async () => vi.advanceTimersByTime(60_000));
    expect(resend.textContent).toBe('Resend code');
    bridge.on('qlmid_resend_email_code', reject({ code: 'RATE_LIMITED', status: 429, details: { retryAfter: 120 } }));
    press('Resend code');
    await flush();
    expect(alert()).toBe('Too many requests. Try again later.');
    expect(screen.getByRole('button', { name: /Resend code/ }).textContent).toBe('Resend code in 30 s');
    await act(async () => vi.advanceTimersByTime(30_000));
    press('Resend code');
    await flush();
    expect(screen.getByRole('button', { name: /Resend code/ }).textContent).toBe('Resend code in 60 s');
    await act(async () => vi.advanceTimersByTime(60_000));
    bridge.on('qlmid_resend_email_code', () => null);
    press('Resend code');
    await flush();
    expect(screen.getByRole('status').textContent).toContain('A new code was sent to new@example.org.');
    bridge.on('qlmid_verify_email', () => session());
    fireEvent.change(screen.getByLabelText('6-digit code'), { target: { value: '12345' } });
    press('Verify');
    expect(alert()).toBe('Enter the 6-digit code we sent.');
    fireEvent.change(screen.getByLabelText('6-digit code'), { target: { value: '123456' } });
    press('Verify');
    await flush();
    expect(calls(bridge, 'qlmid_verify_email')).toEqual([{ code: '123456', withCaptcha: false }]);
  });

  it('a cancelled browser sign-in leaves the screen as it was; a started one says to finish in the browser', async () => {
    const bridge = bridgeWith();
    let finish: (v: unknown) => void = () => undefined;
    bridge.on('qlmid_oauth_sign_in', () => new Promise((_, no) => (finish = no)));
    await mount();
    press('Continue with Discord');
    await flush();
    expect(screen.getByText(/Finish signing in with Discord in your browser/)).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Continue with Google' })).toHaveProperty('disabled', true);
    fireEvent.click(within(screen.getByText(/Finish signing in with Discord/)).getByRole('button', { name: 'Cancel' }));
    expect(calls(bridge, 'qlmid_cancel_oauth')).toHaveLength(1);
    finish({ code: 'CLIENT_OAUTH_ABORTED' });
    await flush();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.queryByText(/Finish signing in/)).toBeNull();
    expect(calls(bridge, 'qlmid_oauth_sign_in')).toEqual([{ provider: 'discord', consent: null, withCaptcha: false }]);
  });

  it('a refusal without a code, or a framework text, reads as the generic sentence, never raw', async () => {
    bridgeWith().on('qlmid_login', reject('invalid args `email` for command `qlmid_login`'));
    await mount();
    type('Email', 'wren@example.org');
    type('Password', 'hunter22');
    press('Sign in');
    await flush();
    expect(alert()).toBe('Something went wrong. Please try again.');
  });
});

describe('creating an account', () => {
  it('holds the buttons until both boxes are ticked, checks the fields in order and sends the loaded versions', async () => {
    const bridge = bridgeWith().on('qlmid_register', () => ({ type: 'verificationPending' })).on('qlmid_pending_email', () => 'new@example.org');
    await mount();
    press('Create an account');
    await flush();
    const submit = screen.getByRole('button', { name: 'Create account' });
    expect(submit).toHaveProperty('disabled', true);
    expect(screen.getByRole('button', { name: 'Continue with Google' })).toHaveProperty('disabled', true);
    fireEvent.click(screen.getByLabelText('I am 16 or older'));
    fireEvent.click(screen.getByLabelText(/I agree to the/));
    expect(submit).toHaveProperty('disabled', false);
    type('Email', 'new@example');
    press('Create account');
    expect(alert()).toBe('Enter a valid email address.');
    type('Email', 'new@example.org');
    type('Password', 'short');
    press('Create account');
    expect(alert()).toBe('Password must be at least 8 characters.');
    type('Password', 'long enough');
    type('Confirm password', 'long enougH');
    press('Create account');
    expect(alert()).toBe("Passwords don't match.");
    type('Confirm password', 'long enough');
    press('Create account');
    await flush();
    expect(calls(bridge, 'qlmid_register')).toEqual([{ email: 'new@example.org', password: 'long enough', consent: VERSIONS, withCaptcha: false }]);
    expect(screen.getByRole('heading', { name: 'Check your email' })).toBeTruthy();
    // Leaving the code screen ends register mode.
    press('Back to sign-in');
    await flush();
    expect(screen.getByRole('heading', { name: 'Sign in to QUILLMOR' })).toBeTruthy();
  });

  it('a provider sign-up sends the loaded versions; the document links open the documents', async () => {
    const bridge = bridgeWith().on('qlmid_oauth_sign_in', () => session());
    await mount();
    press('Create an account');
    await flush();
    press('Terms of Use');
    press('Privacy Policy');
    expect(calls(bridge, 'qlmid_open_legal_document')).toEqual([{ document: 'terms' }, { document: 'privacy' }]);
    expect(screen.getByLabelText('I am 16 or older')).toHaveProperty('checked', false);
    fireEvent.click(screen.getByLabelText('I am 16 or older'));
    fireEvent.click(screen.getByLabelText(/I agree to the/));
    press('Continue with Google');
    await flush();
    expect(calls(bridge, 'qlmid_oauth_sign_in')).toEqual([{ provider: 'google', consent: VERSIONS, withCaptcha: false }]);
  });

  it('versions that fail to load keep the boxes off and show the load error without a retry', async () => {
    bridgeWith().on('qlmid_legal_documents', reject({ code: 'SERVICE_UNAVAILABLE', status: 503 }));
    await mount();
    press('Create an account');
    await flush();
    expect(screen.getByLabelText('I am 16 or older')).toHaveProperty('disabled', true);
    expect(alert()).toBe('The service is temporarily unavailable. Try again later.');
    expect(screen.queryByRole('button', { name: 'Retry' })).toBeNull();
  });
});

describe('resetting the password', () => {
  it('sends the code to the trimmed address, sets the password and comes back with the notice and the address', async () => {
    const bridge = bridgeWith().on('qlmid_reset_password', () => 'wren@example.org');
    await mount();
    press('Forgot password?');
    expect(screen.getByRole('heading', { name: 'Reset your password' })).toBeTruthy();
    type('Email', '  wren@example.org ');
    press('Send code');
    await flush();
    expect(calls(bridge, 'qlmid_forgot_password')).toEqual([{ email: 'wren@example.org', withCaptcha: false }]);
    expect(screen.getByRole('heading', { name: 'Choose a new password' })).toBeTruthy();
    expect(screen.getByRole('status').textContent).toContain('If an account uses wren@example.org, a code is on its way.');
    expect(screen.getByRole('button', { name: /New code in/ })).toHaveProperty('disabled', true);
    press('Set password');
    expect(alert()).toBe('Enter the 6-digit code we sent.');
    type('6-digit code', '246810');
    type('New password', 'new password');
    type('Confirm new password', 'new password');
    press('Set password');
    await flush();
    expect(calls(bridge, 'qlmid_reset_password')).toEqual([{ code: '246810', newPassword: 'new password', withCaptcha: false }]);
    expect(screen.getByRole('heading', { name: 'Sign in to QUILLMOR' })).toBeTruthy();
    expect(screen.getByText(/Your password was changed and every device was signed out/)).toBeTruthy();
    expect((screen.getByLabelText('Email') as HTMLInputElement).value).toBe('wren@example.org');
    press('Sign in');
    expect(alert()).toBe('Enter your email and password.');
    expect(screen.queryByText(/Your password was changed/)).toBeNull();
  });
});

describe('two-step verification', () => {
  it('recovery codes only: starts there and still offers the app', async () => {
    const bridge = bridgeWith().on('qlmid_login', () => ({ type: 'mfaRequired', methods: ['recovery_code'] }));
    await mount();
    type('Email', 'wren@example.org');
    type('Password', 'hunter22');
    press('Sign in');
    await flush();
    expect(screen.getByText('Enter one of your recovery codes. Each one works once.')).toBeTruthy();
    type('Recovery code', ' abc ');
    press('Verify');
    expect(alert()).toBe('Enter a recovery code.');
    press('Use your authenticator app instead');
    expect(screen.queryByRole('alert')).toBeNull();
    type('Authenticator code', '12 34 5');
    press('Verify');
    expect(alert()).toBe('Enter the 6-digit code from your authenticator app.');
    type('Authenticator code', '123 456');
    bridge.on('qlmid_verify_mfa', reject({ code: 'AUTH_MFA_TOKEN_INVALID', status: 401 }));
    press('Verify');
    await flush();
    expect(calls(bridge, 'qlmid_verify_mfa')).toEqual([{ method: 'totp', code: '123456' }]);
    // An expired challenge returns to the sign-in screen with its text.
    expect(screen.getByRole('heading', { name: 'Sign in to QUILLMOR' })).toBeTruthy();
  });

  it('the app only: no way to switch', async () => {
    bridgeWith().on('qlmid_login', () => ({ type: 'mfaRequired', methods: ['totp'] }));
    await mount();
    type('Email', 'wren@example.org');
    type('Password', 'hunter22');
    press('Sign in');
    await flush();
    expect(screen.getByRole('heading', { name: 'Two-step verification' })).toBeTruthy();
    expect(screen.queryByRole('button', { name: /recovery code/ })).toBeNull();
  });
});

describe('confirming a link', () => {
  const linkResult = (methods: string[], mfaRequired = false) => ({
    type: 'linkConfirmationRequired',
    provider: 'google',
    methods,
    mfaRequired,
    emailMasked: 'w***@example.org',
    expiresIn: 600,
  });

  it('with the e-mailed code alone: no choice, the warning, and the code field held until a code was sent', async () => {
    const bridge = bridgeWith().on('qlmid_oauth_sign_in', () => linkResult(['email_code'], true)).on('qlmid_confirm_link', () => session());
    await mount();
    press('Continue with Google');
    await flush();
    expect(screen.getByRole('heading', { name: 'Link Google to your account' })).toBeTruthy();
    expect(screen.getByText(/Your Google e-mail already has a QUILLMOR account \(w\*\*\*@example.org\)/)).toBeTruthy();
    expect(screen.queryByRole('radio')).toBeNull();
    expect(screen.getByText(/treated like a password reset/)).toBeTruthy();
    expect(screen.getByLabelText('6-digit code')).toHaveProperty('disabled', true);
    press('Send code');
    await flush();
    expect(screen.getByLabelText('6-digit code')).toHaveProperty('disabled', false);
    type('6-digit code', '246810');
    type('Authenticator code', '12345');
    press('Confirm and link Google');
    expect(alert()).toBe('Enter the 6-digit code from your authenticator app.');
    type('Authenticator code', ' 654321 ');
    press('Confirm and link Google');
    await flush();
    expect(calls(bridge, 'qlmid_confirm_link')).toEqual([{ proof: { method: 'emailCode', code: '246810' }, mfaCode: '654321', withCaptcha: false }]);
  });

  it('with both ways: a choice that starts on the password', async () => {
    const bridge = bridgeWith().on('qlmid_oauth_sign_in', () => linkResult(['password', 'email_code'])).on('qlmid_confirm_link', () => session());
    await mount();
    press('Continue with Google');
    await flush();
    expect(screen.getByLabelText('Your password')).toHaveProperty('checked', true);
    press('Confirm and link Google');
    expect(alert()).toBe('Enter the password of your account.');
    type('Password', 'pw');
    press('Confirm and link Google');
    await flush();
    expect(calls(bridge, 'qlmid_confirm_link')).toEqual([{ proof: { method: 'password', password: 'pw' }, mfaCode: null, withCaptcha: false }]);
  });
});

describe('consent', () => {
  it('a provider sign-in without consent asks for it and signs in again with the versions', async () => {
    const bridge = bridgeWith();
    let asked = 0;
    bridge.on('qlmid_oauth_sign_in', () => {
      asked += 1;
      if (asked === 1) throw { code: 'AUTH_CONSENT_REQUIRED', status: 403 };
      return session();
    });
    await mount();
    press('Continue with Discord');
    await flush();
    expect(screen.getByText('Accept the Terms to finish signing in')).toBeTruthy();
    expect(screen.getByText('Terms of Use 2026-12-11 · Privacy Policy 2026-12-10')).toBeTruthy();
    const accept = screen.getByRole('button', { name: 'Accept and continue' });
    expect(accept).toHaveProperty('disabled', true);
    fireEvent.click(screen.getByLabelText('I am 16 or older'));
    fireEvent.click(screen.getByLabelText(/I agree to the/));
    fireEvent.click(accept);
    await flush();
    expect(calls(bridge, 'qlmid_oauth_sign_in')[1]).toEqual({ provider: 'discord', consent: VERSIONS, withCaptcha: false });
    expect(document.querySelector('.shell')).not.toBeNull();
  });

  it('an outdated consent while signed in: rechecks once; a failed accept unticks the boxes and reloads', async () => {
    const bridge = bridgeWith({ account: ACCOUNT, restrictions: ['consent_outdated', 'unproven_email'] })
      .on('qlmid_refresh', reject({ code: 'CLIENT_NETWORK' }))
      .on('qlmid_accept_consents', reject({ code: 'VALIDATION_FAILED', status: 400 }));
    await mount();
    expect(screen.getByText('Accept the current documents to keep playing.')).toBeTruthy();
    expect(calls(bridge, 'qlmid_refresh')).toHaveLength(1);
    fireEvent.click(screen.getByLabelText('I am 16 or older'));
    fireEvent.click(screen.getByLabelText(/I agree to the/));
    press('Accept and continue');
    await flush();
    expect(alert()).toBe('The request is not valid.');
    expect(screen.getByLabelText('I am 16 or older')).toHaveProperty('checked', false);
    expect(calls(bridge, 'qlmid_legal_documents')).toHaveLength(2);
    bridge.on('qlmid_accept_consents', () => ({ account: ACCOUNT, restrictions: [] }));
    fireEvent.click(screen.getByLabelText('I am 16 or older'));
    fireEvent.click(screen.getByLabelText(/I agree to the/));
    press('Accept and continue');
    await flush();
    expect(document.querySelector('.shell')).not.toBeNull();
  });
});

describe('securing an account', () => {
  it('sends the code to the address, confirms it, then sets the password', async () => {
    const unproven = { ...ACCOUNT, emailVerified: false, pendingEmail: null };
    const bridge = bridgeWith({ account: unproven, restrictions: ['unproven_email'] })
      .on('qlmid_confirm_email', () => ({ account: { ...ACCOUNT, email: 'me@example.org' }, restrictions: ['unproven_email'] }))
      .on('qlmid_change_password', () => ({ account: ACCOUNT, restrictions: [] }));
    await mount();
    expect(screen.getByRole('heading', { name: 'Secure your account' })).toBeTruthy();
    expect((screen.getByLabelText('Email') as HTMLInputElement).value).toBe('wren@example.org');
    type('Email', ' me@example.org ');
    press('Send code');
    await flush();
    expect(calls(bridge, 'qlmid_request_email_change')).toEqual([{ newEmail: 'me@example.org' }]);
    expect(screen.getByText('Enter the 6-digit code we sent to me@example.org.')).toBeTruthy();
    type('6-digit code', '246810');
    press('Verify');
    await flush();
    type('Current password', 'old password');
    type('New password', 'new password');
    type('Confirm new password', 'new password');
    press('Set password');
    await flush();
    expect(calls(bridge, 'qlmid_change_password')).toEqual([{ currentPassword: 'old password', newPassword: 'new password', mfaCode: null, withCaptcha: false }]);
    expect(document.querySelector('.shell')).not.toBeNull();
  });

  it('support only: no error, the paused text and the support links', async () => {
    bridgeWith({ account: { ...ACCOUNT, emailVerified: false }, restrictions: ['unproven_email'] }).on(
      'qlmid_request_email_change',
      reject({ code: 'AUTH_SESSION_RESTRICTED', status: 403, details: { reason: 'support_only' } }),
    );
    await mount();
    press('Send code');
    await flush();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByText(/Account activation is paused for review right now. Your account stays safe/)).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Open the support channel' })).toBeTruthy();
  });
});
