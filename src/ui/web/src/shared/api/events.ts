import type { EventName, EventPayloads } from '../../generated/interface';
export { EVENTS, type EventName, type EventPayloads } from '../../generated/interface';
import { getBridge } from '../bridge/bridge';

/**
 * Subscribes to a core event. Subscribing is asynchronous: when the returned stop function runs
 * before the framework has confirmed the subscription, it is ended as soon as the confirmation
 * arrives. A failed subscription is ignored.
 */
export function subscribe<N extends EventName>(event: N, handler: (payload: EventPayloads[N]) => void): () => void {
  const bridge = getBridge();
  if (!bridge) return () => undefined;
  let gone = false;
  let id: number | null = null;
  bridge.listen(event, (payload) => {
    // The core sends each event's declared shape; the bridge hands it on as it came.
    if (!gone) handler(payload as EventPayloads[N]);
  }).then(
    (confirmed) => {
      if (gone) bridge.unlisten(confirmed);
      else id = confirmed;
    },
    () => undefined,
  );
  return () => {
    if (gone) return;
    gone = true;
    if (id !== null) bridge.unlisten(id);
  };
}

/** The captcha notice's payload: each member counts only when it is exactly true. */
export function readCaptchaPayload(payload: unknown): { waiting: boolean; everyRequest: boolean } {
  const o = typeof payload === 'object' && payload !== null ? (payload as Record<string, unknown>) : {};
  return { waiting: o.waiting === true, everyRequest: o.everyRequest === true };
}
