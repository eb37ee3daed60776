import { cmd, flag, optional, send } from './declare';

/** What a proof of identity looks like when re-authenticating or confirming a link. */
export type Proof = { method: 'password'; password: string } | { method: 'emailCode'; code: string };
export type IdentityProvider = 'google' | 'discord';

export const accountRows = {
  restore: cmd('qlmid_restore'),
  session: cmd('qlmid_session'),
  refreshAccount: cmd('qlmid_refresh_account'),
  refresh: cmd('qlmid_refresh'),
  logout: cmd('qlmid_logout'),
  logoutAll: cmd('qlmid_logout_all'),
  login: cmd('qlmid_login', 'email', 'password', flag('withCaptcha')),
  verifyMfa: cmd('qlmid_verify_mfa', 'method', 'code'),
  register: cmd('qlmid_register', 'email', 'password', 'consent', flag('withCaptcha')),
  pendingEmail: cmd('qlmid_pending_email'),
  verifyEmail: cmd('qlmid_verify_email', 'code', flag('withCaptcha')),
  resendEmailCode: cmd('qlmid_resend_email_code', flag('withCaptcha')),
  cancelPending: cmd('qlmid_cancel_pending'),
  forgotPassword: cmd('qlmid_forgot_password', 'email', flag('withCaptcha')),
  resetPassword: cmd('qlmid_reset_password', 'code', 'newPassword', flag('withCaptcha')),
  oauthSignIn: cmd('qlmid_oauth_sign_in', 'provider', optional('consent'), flag('withCaptcha')),
  cancelOAuth: cmd('qlmid_cancel_oauth'),
  cancelCaptcha: cmd('qlmid_cancel_captcha'),
  sendLinkEmailCode: cmd('qlmid_send_link_email_code'),
  confirmLink: cmd('qlmid_confirm_link', 'proof', optional('mfaCode'), flag('withCaptcha')),
  linkIdentity: cmd('qlmid_link_identity', 'provider'),
  unlinkIdentity: cmd('qlmid_unlink_identity', 'provider'),
  reauthenticate: cmd('qlmid_reauthenticate', 'proof', optional('mfaCode'), flag('withCaptcha')),
  sendReauthCode: cmd('qlmid_send_reauth_code'),
  updateLocale: cmd('qlmid_update_locale', 'locale'),
  setDisplayName: cmd('qlmid_set_display_name', 'name'),
  checkDisplayName: cmd('qlmid_check_display_name', 'name'),
  legalDocuments: cmd('qlmid_legal_documents'),
  openLegalDocument: cmd('qlmid_open_legal_document', 'document'),
  acceptConsents: cmd('qlmid_accept_consents', 'consent'),
  requestEmailChange: cmd('qlmid_request_email_change', 'newEmail'),
  confirmEmail: cmd('qlmid_confirm_email', 'code'),
  changePassword: cmd('qlmid_change_password', optional('currentPassword'), 'newPassword', optional('mfaCode'), flag('withCaptcha')),
} as const;

const r = accountRows;

/** The account commands; every failure reaches the caller unchanged (coded text or service record). */
export const accountApi = {
  restore: () => send(r.restore),
  session: () => send(r.session),
  refreshAccount: () => send(r.refreshAccount),
  refresh: () => send(r.refresh),
  logout: () => send(r.logout),
  logoutAll: () => send(r.logoutAll),
  login: (email: string, password: string, withCaptcha?: boolean) => send(r.login, email, password, withCaptcha),
  verifyMfa: (method: string, code: string) => send(r.verifyMfa, method, code),
  register: (email: string, password: string, consent: unknown, withCaptcha?: boolean) =>
    send(r.register, email, password, consent, withCaptcha),
  pendingEmail: () => send(r.pendingEmail),
  verifyEmail: (code: string, withCaptcha?: boolean) => send(r.verifyEmail, code, withCaptcha),
  resendEmailCode: (withCaptcha?: boolean) => send(r.resendEmailCode, withCaptcha),
  cancelPending: () => send(r.cancelPending),
  forgotPassword: (email: string, withCaptcha?: boolean) => send(r.forgotPassword, email, withCaptcha),
  resetPassword: (code: string, newPassword: string, withCaptcha?: boolean) =>
    send(r.resetPassword, code, newPassword, withCaptcha),
  oauthSignIn: (provider: IdentityProvider, consent: unknown, withCaptcha?: boolean) =>
    send(r.oauthSignIn, provider, consent, withCaptcha),
  cancelOAuth: () => send(r.cancelOAuth),
  cancelCaptcha: () => send(r.cancelCaptcha),
  sendLinkEmailCode: () => send(r.sendLinkEmailCode),
  confirmLink: (proof: Proof, mfaCode?: string | null, withCaptcha?: boolean) =>
    send(r.confirmLink, proof, mfaCode, withCaptcha),
  linkIdentity: (provider: IdentityProvider) => send(r.linkIdentity, provider),
  unlinkIdentity: (provider: IdentityProvider) => send(r.unlinkIdentity, provider),
  reauthenticate: (proof: Proof, mfaCode?: string | null, withCaptcha?: boolean) =>
    send(r.reauthenticate, proof, mfaCode, withCaptcha),
  sendReauthCode: () => send(r.sendReauthCode),
  updateLocale: (locale: string) => send(r.updateLocale, locale),
  setDisplayName: (name: string) => send(r.setDisplayName, name),
  checkDisplayName: (name: string) => send(r.checkDisplayName, name),
  legalDocuments: () => send(r.legalDocuments),
  openLegalDocument: (document: string) => send(r.openLegalDocument, document),
  acceptConsents: (consent: unknown) => send(r.acceptConsents, consent),
  requestEmailChange: (newEmail: string) => send(r.requestEmailChange, newEmail),
  confirmEmail: (code: string) => send(r.confirmEmail, code),
  changePassword: (currentPassword: string | null, newPassword: string, mfaCode?: string | null, withCaptcha?: boolean) =>
    send(r.changePassword, currentPassword, newPassword, mfaCode, withCaptcha),
};
