import { CORE_ERRORS, type CoreErrorCode } from '../../generated/interface';

export type { CoreErrorCode };

/** Every code the core may answer with a message of its own: the core's one list of error codes. */
export const CORE_ERROR_CODES: readonly CoreErrorCode[] = CORE_ERRORS.map((e) => e.code);

/** Codes whose translation key does not follow the naming rule. */
export const KEY_EXCEPTIONS: Readonly<Partial<Record<CoreErrorCode, string>>> = {
  CORE_ABOUT_NO_SIGNED_RUNTIME: 'error.about.noSignedRuntime',
  CORE_ABOUT_RUNTIME_MISSING: 'error.about.runtimeMissing',
  CORE_ABOUT_RUNTIME_NOT_SIGNED: 'error.about.runtimeNotSigned',
  CORE_ABOUT_RUNTIME_OWN_FILES: 'error.about.runtimeOwnFiles',
  CORE_ACCOUNT_DEACTIVATED: 'error.account.deactivated',
  CORE_ACCOUNT_DEACTIVATED_ON: 'error.account.deactivatedOn',
  CORE_AUTH_APPROVAL_PENDING: 'error.auth.approvalPending',
  CORE_AUTH_APPROVAL_REJECTED: 'error.auth.approvalRejected',
  CORE_AUTH_BANNED: 'error.auth.banned',
  CORE_AUTH_CODE_INVALID: 'error.auth.codeInvalid',
  CORE_AUTH_DISABLED: 'error.auth.disabled',
  CORE_AUTH_DISCORD_ALREADY_LINKED: 'error.auth.discordAlreadyLinked',
  CORE_AUTH_DISCORD_EMAIL_TAKEN: 'error.auth.discordEmailTaken',
  CORE_AUTH_DISCORD_HAS_LINK: 'error.auth.discordHasLink',
  CORE_AUTH_EMAIL_TAKEN: 'error.auth.emailTaken',
  CORE_AUTH_EMAIL_UNAVAILABLE: 'error.auth.emailUnavailable',
  CORE_AUTH_GOOGLE_ALREADY_LINKED: 'error.auth.googleAlreadyLinked',
  CORE_AUTH_GOOGLE_CANCELLED: 'error.auth.googleCancelled',
  CORE_AUTH_GOOGLE_EMAIL_TAKEN: 'error.auth.googleEmailTaken',
  CORE_AUTH_GOOGLE_EMAIL_UNVERIFIED: 'error.auth.googleEmailUnverified',
  CORE_AUTH_GOOGLE_HAS_LINK: 'error.auth.googleHasLink',
  CORE_AUTH_GOOGLE_NOT_CONFIGURED: 'error.auth.googleNotConfigured',
  CORE_AUTH_INVALID_CREDENTIALS: 'error.auth.invalidCredentials',
  CORE_AUTH_USERNAME_REQUIRED: 'error.auth.usernameRequired',
  CORE_AUTH_USERNAME_TAKEN: 'error.auth.usernameTaken',
  CORE_GAME_LAUNCH_UNSUPPORTED_OS: 'coreError.game.unsupportedOs',
  CORE_LIBRARY_VERIFY_ACCESS: 'error.library.verifyAccess',
  CORE_REALM_LOCATE_GAME: 'error.realm.locateGame',
  CORE_SERVERS_OFFICIAL_UNAVAILABLE: 'error.servers.officialUnavailable',
};
