import { useCallback, useRef, useState } from 'react';
import { socialApi, type CallFailure } from '../../shared/api';
import { socialFailure } from '../../shared/api/callFailure';
import { EMPTY, RATE_LIMIT_DEFAULT_SECS, type SocialData } from './socialData';
import type { ListKind, SocialLists } from './socialTypes';

const LIST_CALLS: Record<ListKind, (forced: boolean) => Promise<unknown>> = {
  friends: socialApi.friends,
  requests: socialApi.requests,
  blocks: socialApi.blocks,
  settings: socialApi.settings,
  invites: socialApi.invites,
};

/**
 * The lists of the signed-in account as the service last answered them, read on demand: a rate
 * limit holds a list back, a module that is not configured stops every read, and another account
 * (or none) drops everything of the previous one at once.
 */
export function useSocialLists(accountId: string | null, enabled: boolean, onSessionError: (error: unknown) => Promise<boolean>) {
  const [data, setData] = useState<SocialData>(EMPTY);
  const gen = useRef(0);
  const waits = useRef<Partial<Record<ListKind, number>>>({});
  const enabledRef = useRef(enabled);
  enabledRef.current = enabled;
  const unavailableRef = useRef(false);
  const sessionError = useRef(onSessionError);
  sessionError.current = onSessionError;

  // Another account (or none): everything of the previous one goes at once.
  const owner = useRef(accountId);
  if (owner.current !== accountId) {
    owner.current = accountId;
    gen.current++;
    waits.current = {};
    unavailableRef.current = false;
  }

  const update = useCallback((g: number, change: (d: SocialData) => SocialData) => {
    if (g === gen.current) setData((d) => change(d.gen === g ? d : { ...EMPTY, gen: g }));
  }, []);

  const loadHidden = useCallback(() => {
    const g = gen.current;
    socialApi.hidden().then(
      (names) => update(g, (d) => ({ ...d, hidden: new Set(names) })),
      () => undefined,
    );
  }, [update]);

  /** Loads one list; answers the failure it stored (or null). */
  const load = useCallback(
    async (kind: ListKind, forced: boolean): Promise<CallFailure | null> => {
      if (!enabledRef.current || unavailableRef.current) return null;
      const wait = waits.current[kind];
      if (wait !== undefined && Date.now() < wait) return null;
      const g = gen.current;
      update(g, (d) => ({ ...d, loading: { ...d.loading, [kind]: true } }));
      try {
        const value = (await LIST_CALLS[kind](forced)) as SocialLists[ListKind];
        update(g, (d) => {
          const errors = { ...d.errors };
          delete errors[kind];
          return { ...d, lists: { ...d.lists, [kind]: value }, errors };
        });
        return null;
      } catch (e) {
        const failure = socialFailure(e);
        if (g !== gen.current || failure.code === 'SOCIAL_WINDOW_HIDDEN') return null;
        if (failure.code === 'CONSENT_OUTDATED') void sessionError.current(failure);
        if (failure.code === 'RATE_LIMITED') waits.current[kind] = Date.now() + (failure.retryAfterSecs ?? RATE_LIMIT_DEFAULT_SECS) * 1000;
        if (failure.code === 'MODULE_NOT_CONFIGURED') unavailableRef.current = true;
        if (failure.code === 'SOCIAL_NOT_SERVED') loadHidden();
        update(g, (d) => ({
          ...d,
          unavailable: d.unavailable || failure.code === 'MODULE_NOT_CONFIGURED',
          errors: { ...d.errors, [kind]: failure },
        }));
        return failure;
      } finally {
        update(g, (d) => ({ ...d, loading: { ...d.loading, [kind]: false } }));
      }
    },
    [loadHidden, update],
  );

  const refresh = useCallback(
    async (lists: readonly ListKind[], forced: boolean) => {
      await Promise.all(lists.map((k) => load(k, forced)));
    },
    [load],
  );

  const shown = data.gen === gen.current ? data : { ...EMPTY, gen: gen.current };
  return { shown, gen, waits, unavailableRef, update, loadHidden, load, refresh };
}

export type SocialLoad = ReturnType<typeof useSocialLists>;
