import { useMaintenance } from '../maintenance/maintenanceStore';

/** Whether a game's maintenance blocks play, for the reason lines of the queue. */
export function useMaintenanceBlocked(): (gameId: string) => boolean {
  const records = useMaintenance();
  return (gameId: string) => records[gameId]?.playBlocked === true;
}
