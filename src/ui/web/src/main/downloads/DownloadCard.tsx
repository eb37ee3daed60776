import { GRAVEWIND } from '../../shared/catalog';
import { useI18n } from '../../shared/i18n/useI18n';
import { cardModel } from './cardModel';
import { gameName } from './downloadTexts';
import { useDownloadsView, useGameUpdateView } from './useDownloadsView';

/** The sidebar's card of the game's overlay update (or the running download); a click opens the downloads page. */
export function DownloadCard({ onOpen }: { onOpen: () => void }) {
  const { t, locale } = useI18n();
  const downloads = useDownloadsView();
  const m = cardModel(useGameUpdateView(), gameName(GRAVEWIND, t), t, locale, downloads?.active ?? null);
  return (
    <button type="button" className="download-card" data-state={m.state} onClick={onOpen}>
      <span className="download-card-title truncate">{m.title}</span>
      <span className="download-card-text">{m.text}</span>
      {m.sizes && <span className="download-card-sizes">{m.sizes}</span>}
      <span className="download-card-bar" aria-hidden="true">
        <span className="download-card-fill" style={{ width: `${m.percent}%` }} />
      </span>
    </button>
  );
}
