// The frozen object the core defines before this page's scripts run. Everything the page shows
// comes from it, and only after every field passed its check.

export interface SpendAmount {
  value: string;
  label: string;
}

export interface SpendPrompt {
  gameId: string;
  game: string;
  title: string;
  question: string;
  note: string;
  spendCaption: string;
  spend: SpendAmount;
  receiveCaption: string;
  receive: SpendAmount;
  confirm: string;
  cancel: string;
}

export interface SpendConfirmPayload {
  nonce: string;
  locale: string;
  dwellMs: number;
  scaleFactor: number;
  prompt: SpendPrompt;
}

declare global {
  interface Window {
    __QLM_SPEND_CONFIRM__?: unknown;
  }
}

const TEXT_KEYS = ['game', 'title', 'question', 'note', 'spendCaption', 'receiveCaption', 'confirm', 'cancel'] as const;

function isObject(v: unknown): v is Record<string, unknown> {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

function text(v: unknown, min: number, max: number): v is string {
  return typeof v === 'string' && v.length >= min && v.length <= max;
}

function amount(v: unknown): SpendAmount | null {
  if (!isObject(v) || !text(v.value, 1, 32) || !text(v.label, 1, 120)) return null;
  return { value: v.value, label: v.label };
}

/** A copy of exactly the checked fields; null when anything fails its check. */
export function readPayload(raw: unknown): SpendConfirmPayload | null {
  if (!isObject(raw)) return null;
  const { nonce, locale, dwellMs, scaleFactor, prompt } = raw;
  if (typeof nonce !== 'string' || !/^[0-9a-f]{64}$/.test(nonce)) return null;
  if (!text(locale, 1, 16)) return null;
  if (typeof dwellMs !== 'number' || !Number.isInteger(dwellMs) || dwellMs < 0 || dwellMs > 10000) return null;
  if (typeof scaleFactor !== 'number' || !Number.isFinite(scaleFactor) || scaleFactor < 0.5 || scaleFactor > 8) return null;
  if (!isObject(prompt) || typeof prompt.gameId !== 'string' || !/^[a-z0-9_-]{1,32}$/.test(prompt.gameId)) return null;
  for (const key of TEXT_KEYS) if (!text(prompt[key], 1, 600)) return null;
  const spend = amount(prompt.spend);
  const receive = amount(prompt.receive);
  if (!spend || !receive) return null;
  const texts = Object.fromEntries(TEXT_KEYS.map((k) => [k, prompt[k] as string])) as Record<(typeof TEXT_KEYS)[number], string>;
  return { nonce, locale, dwellMs, scaleFactor, prompt: { gameId: prompt.gameId, ...texts, spend, receive } };
}
