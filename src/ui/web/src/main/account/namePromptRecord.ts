import { readItem, writeItem } from '../../shared/storage';
import { displayNamePromptKey } from '../../shared/prefs/markers';

/** Whether the display-name prompt was settled (skipped, closed or a name saved) for an account. */
export async function namePromptSettled(accountId: string): Promise<boolean> {
  return readItem(await displayNamePromptKey(accountId)) === '1';
}

export async function markNamePromptSettled(accountId: string): Promise<void> {
  writeItem(await displayNamePromptKey(accountId), '1');
}
