import { isHosted } from '../bridge/bridge';
import { call } from './call';

export const SYSTEM_LANGUAGES_WAIT_MS = 800;

const TAG = /^[A-Za-z][A-Za-z0-9-]{1,34}$/;

/** Keeps the well-formed tags of an answer, at most eight; anything but a list counts as empty. */
export function keepLanguageTags(answer: unknown): string[] {
  if (!Array.isArray(answer)) return [];
  return answer.filter((t): t is string => typeof t === 'string' && TAG.test(t)).slice(0, 8);
}

/**
 * The system's preferred language tags, asked of the core and raced against a short timer: a
 * failure, a late answer or a missing command channel all give an empty list.
 */
export function systemLanguages(waitMs = SYSTEM_LANGUAGES_WAIT_MS): Promise<string[]> {
  if (!isHosted()) return Promise.resolve([]);
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve([]), waitMs);
    call('native_system_languages').then(
      (answer) => {
        clearTimeout(timer);
        resolve(keepLanguageTags(answer));
      },
      () => {
        clearTimeout(timer);
        resolve([]);
      },
    );
  });
}
