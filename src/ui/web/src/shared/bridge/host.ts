// The headless host's own object in the main page (`window.__QLM_HOST__`), present only when no
// web-view window shows the interface: the host then hands its native prompts to this page and
// tells it of its other windows, which it opens in the browser itself.

export interface HostPromptButton {
  readonly id: string;
  readonly label: string;
}

export interface HostPrompt {
  readonly id: number;
  readonly kind: 'message' | 'folder';
  readonly title: string;
  readonly body: string;
  readonly buttons: readonly HostPromptButton[];
  /** A folder prompt's current folder, which its field starts with. */
  readonly folder?: string;
}

export interface HostWindow {
  readonly label: string;
  readonly title: string;
  readonly width: number;
  readonly height: number;
  /** Whether the window's page is open in the browser now. */
  readonly shown: boolean;
  /**
   * The system could not open the window: a one-time address of it for the player to open from
   * this page, and until when (this page's clock, in ms) it opens the window.
   */
  readonly offered?: { readonly address: string; readonly until: number };
}

export type HostAnswer = { button: string; foregroundMs: number } | { folder: string } | { cancel: true };

export type HostSignal =
  | { kind: 'prompt'; payload: HostPrompt }
  | { kind: 'prompt-closed'; payload: { id: number } }
  | { kind: 'window'; payload: HostWindow }
  | { kind: 'window-closed'; payload: { label: string } }
  | { kind: 'link'; payload: { url: string } }
  | { kind: 'reset'; payload: null }
  /** The launcher no longer answers this page: it has ended (or closed this window). */
  | { kind: 'ended'; payload: null };

export interface QlmHost {
  subscribe(handler: (kind: HostSignal['kind'], payload: unknown) => void): () => void;
  /** Rejects with `{ status, reason }` when the host did not take it (a folder's reason, say). */
  answerPrompt(id: number, answer: HostAnswer): Promise<unknown>;
  /** Asks the host to open the window in the browser again; this page never learns its address. */
  openWindow(label: string): Promise<void>;
}

declare global {
  interface Window {
    __QLM_HOST__?: QlmHost;
  }
}

export function getHost(): QlmHost | undefined {
  return typeof window === 'undefined' ? undefined : window.__QLM_HOST__;
}
