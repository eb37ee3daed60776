import { afterEach, describe, expect, it } from 'vitest';
import { chooseLanguage, resetLanguagesForTest } from '../i18n/languageState';
import { LANGUAGES } from '../i18n/languages';
import { translateIn } from '../i18n/translate';
import { CORE_ERRORS } from '../../generated/interface';
import { loadAllTables } from '../i18n/tables';
import { CORE_ERROR_CODES, KEY_EXCEPTIONS } from './coreErrorCodes';
import { CoreErrorTable, keyByRule, REPAIR_CODES } from './coreErrorTable';
import {
  clean_error_text,
  core_error_message,
  error_text,
  offers_repair,
  parse_core_error,
  service_error_message,
  systemName,
} from './messages';

afterEach(() => resetLanguagesForTest());

const generic = 'Something went wrong. Please try again.';

describe('the core error table', () => {
  it('holds 376 codes with distinct keys, 348 of them by the naming rule family', () => {
    const keys = [...CoreErrorTable.values()];
    expect(CORE_ERROR_CODES).toHaveLength(376);
    expect(new Set(keys).size).toBe(376);
    expect(keys.filter((k) => k.startsWith('coreError.'))).toHaveLength(348);
    expect(keys.filter((k) => k.startsWith('error.'))).toHaveLength(28);
    expect(keyByRule('CORE_APP_EXIT_TASK')).toBe('coreError.app.exitTask');
    expect(keyByRule('CORE_GAME_INSTALL_NO_SPACE')).toBe('coreError.gameInstall.noSpace');
    expect(CoreErrorTable.get('CORE_GAME_LAUNCH_UNSUPPORTED_OS')).toBe('coreError.game.unsupportedOs');
  });

  it("is the core's list of error codes: every row, each under a key of its area", () => {
    expect([...CoreErrorTable.keys()]).toEqual(CORE_ERRORS.map((e) => e.code));
    for (const { code, area } of CORE_ERRORS) expect(CoreErrorTable.get(code)?.split('.')[1], code).toBe(area);
    for (const code of [...Object.keys(KEY_EXCEPTIONS), ...REPAIR_CODES]) expect(CoreErrorTable.has(code), code).toBe(true);
  });

  it('gives every code a text of its own in all eight languages', async () => {
    const tables = await loadAllTables();
    const missing = CORE_ERROR_CODES.flatMap((code) =>
      LANGUAGES.filter((l) => !Object.hasOwn(tables[l].launcher, CoreErrorTable.get(code)!)).map((l) => `${l} ${code}`),
    );
    expect(missing).toEqual([]);
  });

  // These were answered by the core without a row of the table, so the player read the generic text.
  it.each([
    ['CORE_UPDATES_PAK_NO_GAME_FOLDER', "Couldn't find the game folder for a game data file of the update."],
    ['CORE_UPDATES_PAK_SIGNATURE {"name":"Morrow-Win64.pak"}', 'A game data file of the update is not signed.'],
    ['CORE_UPDATES_PAK_SIGNATURE_FAILED {"name":"Morrow-Win64.pak"}', 'A game data file of the update failed its signature check.'],
    ['CORE_UPDATES_PAK_URL', 'A game data file of the update comes from an address that is not allowed.'],
    ['CORE_UPDATES_RUNTIME_TASK', 'The game runtime task stopped unexpectedly.'],
  ])('tells %s', (value, text) => {
    expect(core_error_message(value)).toBe(text);
    for (const l of LANGUAGES) expect(core_error_message(value, l), l).not.toBe(translateIn(l, 'launcher', 'error.genericRetry'));
  });
});

describe('core_error_message', () => {
  const rows: Array<[string, unknown, string]> = [
    ['a bare code', 'CORE_APP_EXIT_TASK', "Couldn't close the launcher. Try again."],
    ['spaces around the code', '  CORE_APP_EXIT_TASK \n', "Couldn't close the launcher. Try again."],
    ['an object glued to the code', 'CORE_APP_EXIT_TASK{}', generic],
    ['two spaces before the object', 'CORE_APP_EXIT_TASK  {}', generic],
    ['an array as details', 'CORE_APP_EXIT_TASK ["x"]', generic],
    ['details that do not parse', 'CORE_APP_EXIT_TASK {"a":', generic],
    ['a code the table lacks', 'CORE_NOT_A_REAL_CODE', generic],
    ['a text max', 'CORE_SERVERS_LIST_FULL {"max":"20"}', 'The server list is full (20 servers). Remove one first.'],
    ['a number max is dropped', 'CORE_SERVERS_LIST_FULL {"max":20}', 'The server list is full ( servers). Remove one first.'],
    ['a nested fallback', 'CORE_AUTH_SERVER_STATUS {"fallback":"CORE_AUTH_CANT_REACH_SERVER","status":"502"}', "Can't reach this server right now. (server status 502)"],
    ['a fallback that is not coded', 'CORE_AUTH_SERVER_STATUS {"fallback":"plain words","status":"500"}', 'plain words (server status 500)'],
    ['an until that is not a date', 'CORE_ACCOUNT_SUSPENDED_UNTIL {"until":"Tuesday"}', 'This account is suspended until Tuesday.'],
    ['a brand placeholder', 'CORE_AUTH_CANT_REACH_NETWORK', "Can't reach the QUILLMOR server right now."],
    ['a bare service code', 'AUTH_PASSWORD_WEAK', 'Use a password of 8 to 128 characters.'],
    ['a plural from a text count', 'CORE_GAME_FILES_UNTRUSTED {"count":"1"}', expect.stringContaining('1 game file is not the official one') as unknown as string],
    ['changed update files with updates off', 'CORE_GAME_FILES_OVERLAY_CHANGED {"count":"2"}', expect.stringContaining("2 files of the game's update have changed") as unknown as string],
    ['not a text at all', { code: 'X' }, generic],
    ['a call whose window went away', 'the window is gone', 'This window was closed before the launcher could answer it.'],
    ['another framework text', 'the window is gone!', generic],
    ['a server name in quotes', 'CORE_SERVERS_NAME_DUPLICATE {"name":"LAN"}', 'A server called "LAN" is already in your list. Choose another name.'],
    ['the realm label', 'CORE_SERVERS_FOLDER_SHARED', expect.stringContaining('Only a QUILLMOR realm may share the official install') as unknown as string],
    ['the executable name', 'CORE_INSTALL_SAVED_FILE_NOT_EXE {"exe":"Gravewind-Win64-Shipping.exe"}', 'The saved game file for this server is not Gravewind-Win64-Shipping.exe. Choose its folder again.'],
  ];
  it.each(rows)('%s', (_label, value, text) => {
    expect(core_error_message(value)).toEqual(text);
  });

  it('shows dates in their long forms', () => {
    const until = core_error_message('CORE_ACCOUNT_SUSPENDED_UNTIL {"until":"2027-03-04 15:30 UTC"}');
    const expected = new Intl.DateTimeFormat('en', { dateStyle: 'long', timeStyle: 'short' }).format(Date.UTC(2027, 2, 4, 15, 30));
    expect(until).toBe(`This account is suspended until ${expected}.`);
    expect(core_error_message('CORE_ACCOUNT_DEACTIVATED_ON {"day":"2027-03-04"}')).toBe(
      'Your account is deactivated. You can restore it until March 4, 2027.',
    );
  });

  it.each([
    ['the core says Linux, whatever the browser', { system: 'linux' }, 'Win32', 'Mozilla/5.0 (Windows NT 10.0)', 'linux'],
    ['the core says Windows under Wine, in a browser on Linux', { system: 'windows' }, 'Linux x86_64', 'Mozilla/5.0 (X11; Linux x86_64)', 'windows'],
    ['no bridge: the browser on Linux', undefined, 'Linux x86_64', 'Mozilla/5.0 (X11; Linux x86_64)', 'linux'],
    ['no bridge: the browser on a Mac', undefined, 'MacIntel', 'Mozilla/5.0 (Macintosh)', 'macos'],
    ['a word the core does not speak falls back to the browser', { system: 'beos' }, 'Win32', 'Mozilla/5.0 (Windows NT 10.0)', 'windows'],
    ['nothing known', undefined, '', '', 'other'],
  ])('names the system: %s', (_label, bridge, platform, userAgent, name) => {
    expect(systemName({ platform, userAgent }, bridge)).toBe(name);
  });

  it('writes one stop where a value ends the sentence with its own', () => {
    const suspended = (until: string) => translateIn('ru', 'launcher', 'coreError.account.suspendedUntil', { until });
    expect(core_error_message('CORE_ACCOUNT_SUSPENDED_UNTIL {"until":"4 марта 2027 г."}', 'ru')).toBe(suspended('4 марта 2027 г.').slice(0, -1));
    expect(core_error_message('CORE_ACCOUNT_SUSPENDED_UNTIL {"until":"4 марта 2027 г."}', 'ru')).toMatch(/г\.$/);
    expect(core_error_message('CORE_ACCOUNT_SUSPENDED_UNTIL {"until":"2027-03-04 15:30 UTC"}', 'ru')).toMatch(/\d\.$/);
    expect(core_error_message('CORE_ACCOUNT_SUSPENDED_UNTIL {"until":"Tuesday"}')).toBe('This account is suspended until Tuesday.');
  });

  it('speaks the chosen language', () => {
    chooseLanguage('pl');
    expect(error_text({ message: '' })).toBe('Coś poszło nie tak. Spróbuj ponownie.');
    expect(translateIn('ru', 'launcher', 'error.genericRetry')).toBe('Что-то пошло не так. Попробуйте ещё раз.');
  });

  it('parses only text parameters', () => {
    expect(parse_core_error('CORE_SERVERS_LIST_FULL {"max":20,"name":"x","n":null}')).toEqual({
      code: 'CORE_SERVERS_LIST_FULL',
      params: { name: 'x' },
    });
  });
});

describe('service_error_message', () => {
  const rows: Array<[unknown, string]> = [
    [{ code: 'SOMETHING_NEW', status: 429 }, 'Too many requests. Try again later.'],
    [{ code: 'SOMETHING_NEW', status: 418 }, 'The request is not valid.'],
    [{ code: 'SOMETHING_NEW' }, 'Something went wrong. Try again later.'],
    [{ code: 'SOMETHING_NEW', status: '503' }, 'Something went wrong. Try again later.'],
    [{ code: 'SOMETHING_NEW', status: 503 }, 'The service is temporarily unavailable. Try again later.'],
    [{ code: 'NOT_FOUND', status: 404 }, 'This part of the QUILLMOR Account is not available yet on this server. It will work as soon as it is released.'],
    [{ code: 'NOT_FOUND', status: 410 }, 'Not found.'],
    [{ code: 'CLIENT_NOT_A_THING', status: 0 }, generic],
    [{ code: 'CLIENT_NETWORK' }, "Can't reach the QUILLMOR account server. Check your connection and try again."],
    [{ code: 'AUTH_ACCESS_RESTRICTED', status: 403 }, 'QUILLMOR is in a closed test: this account is not invited yet.'],
    // Registering an address that already has an account.
    [{ code: 'AUTH_EMAIL_TAKEN', status: 409 }, 'An account with this e-mail already exists.'],
    [{ status: 500 }, generic],
    ['AUTH_UNAUTHORIZED', generic],
  ];
  it.each(rows)('%j', (record, text) => {
    expect(service_error_message(record)).toBe(text);
  });
});

describe('cleaning free-form messages', () => {
  const rows: Array<[string, string]> = [
    ['error: connection refused (os error 111)', 'a connection issue'],
    ['error:', generic],
    ['', generic],
    ['warning - dns error while fetching https://updates.example.test/x?y=1', 'a network error while fetching the update server'],
    ['Failed to open C:\\Games\\Gravewind\\bin\\game.exe, retrying', 'Failed to open a game file, retrying'],
    ['failed to open c:\\lower\\case', 'failed to open c:\\lower\\case'],
    ['CreateProcess error 740', 'an error'],
    ['TLS handshake with peer failed', 'a secure connection issue'],
    ['error sending request for url (https://x.test/a): connect ETIMEDOUT', '(the update server): a connection timeout'],
    ['error sending request for url (https://cdn.test:8443/files/abc?token=qlmt_x): connection refused (os error 111)', '(the update server): a connection issue'],
    ['see https://x.test/a/b. Then retry', 'see the update server. Then retry'],
    ['["https://x.test/a"]', '["the update server"]'],
    ['CORE_APP_EXIT_TASK', "Couldn't close the launcher. Try again."],
    ['  -  ', generic],
    ['Error: CreateProcess error 2', 'an error'],
    ['(os error 5)', generic],
    ['   \t ', generic],
    ['tls handshake failed: retry failed later', 'a secure connection issue later'],
    ['wrote D:\\ and E:\\x\tdone', 'wrote a game file and a game file\tdone'],
    ['path xC:\\inside a word', 'path xC:\\inside a word'],
    ['CORE_GAME_VIDEO_RUNNING', 'Close Gravewind before changing its video settings.'],
  ];
  it.each(rows)('%s', (message, text) => {
    expect(clean_error_text(message)).toBe(text);
  });

  it('error_text cleans a thrown message and keeps it short; a rejection goes through the code table', () => {
    expect(error_text(new Error('x'.repeat(1000)))).toHaveLength(400);
    expect(error_text(new Error('CORE_APP_EXIT_TASK'))).toBe("Couldn't close the launcher. Try again.");
    expect(error_text(new Error('error: no route to host'))).toBe('a connection issue');
    expect(error_text(new TypeError('Load failed: https://127.0.0.1:9/__qlm/ipc/x?qlm_token=abc'))).toBe('Load failed: the update server');
    expect(error_text('CORE_GAME_VIDEO_RUNNING')).toBe('Close Gravewind before changing its video settings.');
    expect(error_text(42)).toBe(generic);
  });

  it('offers a repair only for the repair codes', () => {
    expect(offers_repair('CORE_GAME_FILE_BLOCKED')).toBe(true);
    expect(offers_repair('CORE_LAUNCH_EXITED_IMMEDIATELY {"code":"3"}')).toBe(true);
    expect(offers_repair('CORE_GAME_UPDATING')).toBe(false);
    // A repair cannot restore update files while updates are off, so none is offered.
    expect(offers_repair('CORE_GAME_FILES_OVERLAY_CHANGED {"count":"1"}')).toBe(false);
    expect(offers_repair('CORE_GAME_FILES_UNTRUSTED {"count":"1"}')).toBe(true);
  });
});
