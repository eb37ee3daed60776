import { useId } from 'react';
import { GRAVEWIND } from '../../shared/catalog';
import { Button } from '../../shared/controls';
import { core_error_message } from '../../shared/errors/messages';
import { useI18n } from '../../shared/i18n/useI18n';
import { useGameStates } from '../providers/GameStatesProvider';
import { coverNote, playability, playButton, updateButtonState, updateNotes, type PlayableEntry, type TextRef } from './playModel';
import type { PlayControllerHandle } from './usePlayController';
import { useUpdateView } from './usePlayController';

export interface PlayControlProps {
  gameId: string;
  /** The game's display name, for the button's accessible name. */
  name: string;
  play: PlayControllerHandle;
  /** `hero`: the game page's large button with its notes; `cover`: a library cover's. */
  variant: 'hero' | 'cover';
  entry: PlayableEntry | null;
  platform: string;
  /** The game's maintenance, when it blocks play, with the text to show. */
  maintenance?: { blocked: boolean; text: string | null };
  /** Another step holds the button (the store adding the game to the library). */
  holding?: boolean;
  /** Stands for the press of Play (the store adds the game first). */
  onPlay?: () => void;
  /** Play could only refuse now: why, and the way out when the page offers one. */
  hold?: PlayHold | null;
}

/** What keeps Play from being offered, with the step that lifts it. */
export interface PlayHold {
  text: string;
  action?: { label: string; busyLabel: string; busy: boolean; run: () => void };
  /** The way out's own failure, translated. */
  error?: string | null;
}

/** A game's Play button with what it tells under it. */
export function PlayControl({ gameId, name, play, variant, entry, platform, maintenance, holding = false, onPlay, hold = null }: PlayControlProps) {
  const { t } = useI18n();
  const descriptionId = useId();
  const states = useGameStates();
  const storeView = useUpdateView();
  const { controller, snapshot } = play;
  const state = states.find((s) => s.gameId === gameId);
  const view = gameId === GRAVEWIND ? storeView : state?.update ?? null;
  const running = state?.running === true;
  const { playable, reason } = playability(gameId, entry, snapshot.enabled, platform);
  const blocked = playable && maintenance?.blocked === true;
  const update = updateButtonState(view);
  const button = playButton({
    name,
    running,
    update,
    playable,
    blocked,
    busy: holding || hold !== null || snapshot.busy.has(gameId),
    soon: entry?.section === 'soon',
  });
  const note = snapshot.note?.gameId === gameId ? snapshot.note : null;
  const text = (ref: TextRef | { failure: string }) => ('failure' in ref ? core_error_message(ref.failure) : t(ref.key, ref.params));

  const press = () => {
    if (button.action === 'update') void controller.startUpdate(gameId);
    else if (onPlay) onPlay();
    else void controller.play(gameId);
  };

  // Why the game may not be played (its maintenance first) leads the notes in both forms; the
  // cover then adds only its one short update note.
  const why = blocked && maintenance?.text ? maintenance.text : reason ? text(reason) : (hold?.text ?? null);
  const lines: string[] = why ? [why] : [];
  if (variant === 'hero') {
    for (const n of updateNotes(view)) lines.push(text(n));
  } else {
    const short = coverNote(view, note !== null);
    if (short) lines.push(text(short));
  }
  // A Play held by maintenance says why to assistive technology and, lacking a title of its own,
  // as its tooltip.
  const blockedText = blocked && maintenance?.text && button.action === 'play' && !running ? maintenance.text : null;

  return (
    <div className={`play-control play-${variant}`} data-game={gameId}>
      <button
        type="button"
        className={`btn btn-primary play-button${variant === 'hero' ? ' btn-lg' : ''}${running ? ' is-running' : ''}`}
        data-action={button.action}
        aria-label={button.aria ? t(button.aria.key, button.aria.params) : undefined}
        aria-describedby={blockedText ? descriptionId : undefined}
        title={blockedText ?? undefined}
        disabled={button.disabled}
        onClick={press}
      >
        {running && <span className="status-dot live" aria-hidden="true" />}
        {t(button.label.key, button.label.params)}
      </button>
      {(lines.length > 0 || note || hold?.action) && (
        <div className="play-notes">
          {lines.map((line, i) => (
            <p key={i} id={i === 0 && blockedText ? descriptionId : undefined} className="note play-note">
              {line}
            </p>
          ))}
          {note && (
            <p className={`feedback ${note.repairing ? 'ok' : 'bad'} play-message`} role={note.repairing ? 'status' : 'alert'}>
              {note.repairing ? t('gameInstall.title.repairing') : core_error_message(note.failure)}
            </p>
          )}
          {hold?.action && (
            <Button variant="secondary" size="sm" className="play-hold-action" loading={hold.action.busy} loadingLabel={hold.action.busyLabel} onClick={hold.action.run}>
              {hold.action.label}
            </Button>
          )}
          {hold?.error && (
            <p className="feedback bad play-message" role="alert">
              {hold.error}
            </p>
          )}
          {note?.repair && (
            <Button variant="secondary" size="sm" className="play-repair" onClick={() => void controller.repair(gameId)}>
              {t('game.play.repair')}
            </Button>
          )}
        </div>
      )}
    </div>
  );
}
