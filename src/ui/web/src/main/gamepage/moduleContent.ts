// The shapes of `game_module_read` answers as the game page reads them. The core has checked and
// rebuilt every field; the page still reads each one defensively and draws only what it knows.

export type ModuleStatus = 'ok' | 'notServed' | 'notConfigured';
export type ModuleOperation = 'notices' | 'news' | 'patchNotes' | 'gameVersion';

export interface ModuleAnswer<C = unknown> {
  status: ModuleStatus;
  stale: boolean;
  content: C | null;
}

export type MarkdownInline =
  | { kind: 'text'; text: string }
  | { kind: 'strong'; children: MarkdownInline[] }
  | { kind: 'emphasis'; children: MarkdownInline[] }
  | { kind: 'code'; text: string }
  | { kind: 'link'; url: string; text: string }
  | { kind: string; [key: string]: unknown };

export interface MarkdownListItem {
  children: MarkdownInline[];
  sublist?: { ordered: boolean; items: MarkdownInline[][] };
}

export type MarkdownBlock =
  | { kind: 'paragraph'; children: MarkdownInline[] }
  | { kind: 'heading'; level: number; children: MarkdownInline[] }
  | { kind: 'list'; ordered: boolean; items: MarkdownListItem[] }
  | { kind: string; [key: string]: unknown };

export interface Announcement {
  id: string;
  text: string;
  tone: string;
  eventAt?: string;
}
export interface NoticeTag {
  id: string;
  text: string;
  tone: string;
}
export interface ModuleNotices {
  announcements: Announcement[];
  tags: NoticeTag[];
}
export interface NewsItem {
  id: string;
  title: string;
  summary?: string;
  body: MarkdownBlock[];
  publishedAt: string;
  url?: string;
}
export interface NewsPage {
  locale: string;
  items: NewsItem[];
}
export interface PatchNote {
  id: string;
  version: string;
  title: string;
  body: MarkdownBlock[];
  publishedAt: string;
  url?: string;
}
export interface PatchNotesPage {
  locale: string;
  items: PatchNote[];
}
export interface GameVersion {
  version: string;
  releasedAt?: string;
  patchNoteId?: string;
}

type Rec = Record<string, unknown>;
const isRecord = (v: unknown): v is Rec => typeof v === 'object' && v !== null && !Array.isArray(v);
const STATUSES: readonly string[] = ['ok', 'notServed', 'notConfigured'];

/** A reply of `game_module_read`, or null when it is not one. */
export function readModuleAnswer(v: unknown): ModuleAnswer | null {
  if (!isRecord(v) || typeof v.status !== 'string' || !STATUSES.includes(v.status)) return null;
  return { status: v.status as ModuleStatus, stale: v.stale === true, content: v.status === 'ok' && isRecord(v.content) ? v.content : null };
}

const list = <T>(v: unknown, ok: (e: unknown) => e is T): T[] => (Array.isArray(v) ? v.filter(ok) : []);
const isText = (v: unknown): v is string => typeof v === 'string';

const isItem = (e: unknown): e is NewsItem =>
  isRecord(e) && isText(e.id) && isText(e.title) && isText(e.publishedAt) && (e.body === undefined || Array.isArray(e.body));

export function readNews(c: unknown): NewsPage | null {
  if (!isRecord(c) || !Array.isArray(c.items)) return null;
  return {
    locale: isText(c.locale) ? c.locale : '',
    items: list(c.items, isItem).map((i) => ({ ...i, body: Array.isArray(i.body) ? i.body : [] })),
  };
}

export function readPatchNotes(c: unknown): PatchNotesPage | null {
  if (!isRecord(c) || !Array.isArray(c.items)) return null;
  const ok = (e: unknown): e is PatchNote => isItem(e) && isText((e as unknown as Rec).version);
  return { locale: isText(c.locale) ? c.locale : '', items: list(c.items, ok).map((i) => ({ ...i, body: Array.isArray(i.body) ? i.body : [] })) };
}

export function readNotices(c: unknown): ModuleNotices | null {
  if (!isRecord(c)) return null;
  const ok = (e: unknown): e is Announcement & NoticeTag => isRecord(e) && isText(e.id) && isText(e.text) && isText(e.tone);
  return { announcements: list(c.announcements, ok), tags: list(c.tags, ok) };
}

export function readGameVersion(c: unknown): GameVersion | null {
  if (!isRecord(c) || !isText(c.version)) return null;
  const v: GameVersion = { version: c.version };
  if (isText(c.releasedAt)) v.releasedAt = c.releasedAt;
  if (isText(c.patchNoteId)) v.patchNoteId = c.patchNoteId;
  return v;
}

/** Whether a patch note is the one the game version names. */
export function isCurrentNote(note: PatchNote, version: GameVersion | null): boolean {
  if (!version) return false;
  if (version.patchNoteId !== undefined) return version.patchNoteId === note.id;
  return version.version === note.version;
}
