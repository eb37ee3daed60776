/**
 * Whether a game's maintenance blocks play, for the reason lines of the queue. The maintenance
 * watch of the game screens answers it once it stands; until then nothing is blocked here.
 */
export function useMaintenanceBlocked(): (gameId: string) => boolean {
  return () => false;
}
