import { useCallback, useEffect, useRef, useState } from 'react';
import { useLiveRef } from '../../shared/hooks/useLiveRef';
import { checkRuntimeUpdate } from '../../shared/api';
import { useOptionalPolicy } from '../providers/PolicyProvider';

type Rec = Record<string, unknown>;
const asRecord = (v: unknown): Rec | null => (typeof v === 'object' && v !== null && !Array.isArray(v) ? (v as Rec) : null);

/**
 * The runtime status the library shows for the game: asked again (`check`) with the account
 * policy's channel ("stable" when it names none) whenever the game's settings dialog reports a
 * change; nothing is asked while no policy is known, and a failed ask keeps the last status.
 */
export function useRuntimeStatus(): { updateAvailable: boolean; check: () => void } {
  const policy = useOptionalPolicy()?.policy ?? null;
  const [status, setStatus] = useState<Rec | null>(null);
  const live = useLiveRef();
  const seq = useRef(0);
  const check = useCallback(() => {
    if (!policy) return;
    const channel = typeof policy.channel === 'string' && policy.channel !== '' ? policy.channel : 'stable';
    const mine = ++seq.current;
    checkRuntimeUpdate(channel).then(
      (reply) => {
        const read = asRecord(reply);
        if (read && live.current && mine === seq.current) setStatus(read);
      },
      () => undefined,
    );
  }, [policy]);
  return { updateAvailable: status?.available === true, check };
}
