// The object the core injects into every page before any page script runs. Its absence means the
// page is not hosted by the application (an ordinary browser): the interface then renders without
// the command channel.
export interface QlmBridge {
  readonly label: string;
  /** The system the core runs on ("windows", "macos", "linux"), whatever browser shows the page. */
  readonly system?: string;
  invoke(cmd: string, args?: object): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<number>;
  unlisten(id: number): void;
}

declare global {
  interface Window {
    __QLM_BRIDGE__?: QlmBridge;
  }
}

export function getBridge(): QlmBridge | undefined {
  return typeof window === 'undefined' ? undefined : window.__QLM_BRIDGE__;
}

export function isHosted(): boolean {
  return getBridge() !== undefined;
}
