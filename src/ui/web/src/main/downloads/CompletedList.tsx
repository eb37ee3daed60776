import { useState } from 'react';
import { isCatalogGame } from '../../shared/catalog';
import { Button } from '../../shared/controls';
import { useI18n } from '../../shared/i18n/useI18n';
import { byteSizeText } from '../install/byteSize';
import type { CompletedEntry } from './downloadsRecords';
import { completedDetails, completedTime, completedTitle, gameName } from './downloadTexts';
import { GameArt } from './GameArt';

export interface PlayAccess {
  play: (gameId: string) => void;
  note: (gameId: string) => string | null;
  runs: (gameId: string) => boolean;
}

function Details({ entry, id }: { entry: CompletedEntry; id: string }) {
  const { t, locale } = useI18n();
  const d = completedDetails(entry, t, locale);
  return (
    <div className="dl-details" id={id}>
      <dl className="dl-details-rows">
        {d.rows.map((r) => (
          <div key={r.label}>
            <dt>{r.label}</dt>
            <dd>{r.value}</dd>
          </div>
        ))}
      </dl>
      {d.count > 0 && (
        <div className="dl-details-files">
          <h4 className="dl-details-heading">{t('downloads.completed.detail.files', { count: d.count })}</h4>
          {d.files.length > 0 && (
            <ul>
              {d.files.map((f) => (
                <li key={f}>
                  <code className="mono">{f}</code>
                </li>
              ))}
            </ul>
          )}
          {d.note && <p className="section-desc">{d.note}</p>}
        </div>
      )}
    </div>
  );
}

/** What the queue finished, newest first; one entry's details open at a time. */
export function CompletedList({ completed, onClear, play }: { completed: readonly CompletedEntry[]; onClear: () => void; play: PlayAccess }) {
  const { t, locale } = useI18n();
  const [open, setOpen] = useState<number | null>(null);
  const heading = t('downloads.completed.title', { count: completed.length });
  const now = new Date();
  return (
    <section className="kframe dl-completed" aria-label={heading}>
      <div className="dl-section-head">
        <h2 className="section-title">{heading}</h2>
        {completed.length > 0 && (
          <Button variant="ghost" size="sm" onClick={onClear}>
            {t('downloads.action.clearAll')}
          </Button>
        )}
      </div>
      {completed.length === 0 ? (
        <p className="section-desc">{t('downloads.completed.empty')}</p>
      ) : (
        <ul className="dl-rows">
          {completed.map((entry) => {
            const title = completedTitle(entry, t);
            const catalog = isCatalogGame(entry.gameId);
            const runs = catalog && play.runs(entry.gameId);
            const note = catalog ? play.note(entry.gameId) : null;
            const detailsId = `dl-details-${entry.id}`;
            return (
              <li key={entry.id} className="dl-row dl-done-row" data-entry={entry.id}>
                <GameArt gameId={entry.gameId} name={gameName(entry.gameId, t)} />
                <div className="dl-row-text min-w-0">
                  <span className="dl-row-title truncate">{title}</span>
                  <span className="dl-row-sub">
                    {entry.bytes > 0 && `${byteSizeText(entry.bytes, locale)} · `}
                    {completedTime(entry.completedAt, now, t, locale)}
                  </span>
                  {note && <span className="dl-row-reason">{note}</span>}
                </div>
                <div className="dl-row-actions">
                  <Button
                    variant="ghost"
                    size="sm"
                    aria-label={t('downloads.completed.detailsAria', { title })}
                    aria-expanded={open === entry.id}
                    aria-controls={open === entry.id ? detailsId : undefined}
                    onClick={() => setOpen((o) => (o === entry.id ? null : entry.id))}
                  >
                    {t('downloads.completed.showDetails')}
                  </Button>
                  {catalog && (
                    <Button size="sm" disabled={runs} onClick={() => play.play(entry.gameId)}>
                      {t(runs ? 'game.play.running' : 'downloads.action.play')}
                    </Button>
                  )}
                </div>
                {open === entry.id && <Details entry={entry} id={detailsId} />}
              </li>
            );
          })}
        </ul>
      )}
    </section>
  );
}
