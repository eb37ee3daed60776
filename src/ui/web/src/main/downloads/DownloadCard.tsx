import { GRAVEWIND } from '../../shared/catalog';
import { useI18n } from '../../shared/i18n/useI18n';
import { cardModel } from './cardModel';
import { gameName } from './downloadTexts';
import { useGameUpdateView } from './useDownloadsView';

/** The sidebar's card of the game's overlay update; a click opens the downloads page. */
export function DownloadCard({ onOpen }: { onOpen: () => void }) {
  const { t } = useI18n();
  const m = cardModel(useGameUpdateView(), gameName(GRAVEWIND, t), t);
  return (
    <button type="button" className="download-card" data-state={m.state} onClick={onOpen}>
      <span className="download-card-title truncate">{m.title}</span>
      <span className="download-card-text">{m.text}</span>
      <span className="download-card-bar" aria-hidden="true">
        <span className="download-card-fill" style={{ width: `${m.percent}%` }} />
      </span>
    </button>
  );
}
