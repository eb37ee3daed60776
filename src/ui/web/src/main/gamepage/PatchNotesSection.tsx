import { Button } from '../../shared/controls';
import { useI18n } from '../../shared/i18n/useI18n';
import { formatLongDate } from './formatLongDate';
import { MarkdownBlocks } from './MarkdownBlocks';
import { isCurrentNote, readPatchNotes, type GameVersion } from './moduleContent';
import type { LinkOpener } from './useModuleLinkOpener';

/** One collapsible entry per patch note, the first one open. */
export function PatchNotesSection({ content, version, onLink }: { content: unknown; version: GameVersion | null; onLink: LinkOpener }) {
  const { t, locale } = useI18n();
  const notes = readPatchNotes(content)?.items ?? [];
  if (notes.length === 0) return <p className="note">{t('module.patchNotes.empty')}</p>;
  return (
    <div className="patch-notes">
      {notes.map((note, i) => {
        const date = formatLongDate(note.publishedAt, locale);
        return (
          <details key={note.id} className="patch-note" open={i === 0}>
            <summary>
              <span className="patch-note-title">{note.title}</span>
              <span className="chip accent">{t('module.patchNotes.version', { version: note.version })}</span>
              {isCurrentNote(note, version) && <span className="chip good">{t('module.patchNotes.current')}</span>}
              {date && (
                <time className="news-date" dateTime={note.publishedAt}>
                  {date}
                </time>
              )}
            </summary>
            <MarkdownBlocks blocks={note.body} onLink={onLink} />
            {note.url && (
              <Button variant="secondary" size="sm" onClick={() => onLink(note.url!)}>
                {t('module.patchNotes.website')}
              </Button>
            )}
          </details>
        );
      })}
    </div>
  );
}
