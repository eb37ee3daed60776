// The one way screens reach the core: area objects, standalone calls, stores and events.
export { accountApi } from './accountApi';
export type { Proof, IdentityProvider } from './accountApi';
export { socialApi } from './socialApi';
export { gameNameApi } from './gameNameApi';
export { payApi } from './payApi';
export { downloadsApi, downloadsViewStore } from './downloadsApi';
export { gameUpdateViewStore } from './gameUpdateView';
export { gamesApi, windowApi, maintenanceApi, moduleApi } from './gamesApi';
export { libraryApi, libraryStore } from './libraryApi';
export * from './standalone';
export * from './framework';
export { subscribe, readCaptchaPayload, EVENTS } from './events';
export { firstRunFlag, startFirstRunDetection } from './firstRun';
export { systemLanguages } from './systemLanguages';
export { SocialCallError, GameNameCallError, PayCallError } from './callFailure';
export type { CallFailure } from './callFailure';
export { launcherUpdateStore } from './launcherUpdateStore';
export { startGameUpdateWatcher, GAME_STATES_REFRESH_EVENT } from './gameUpdateWatcher';
