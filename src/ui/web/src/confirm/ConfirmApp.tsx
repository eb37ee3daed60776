import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import type { MouseEvent as ReactMouseEvent } from 'react';
import logoUrl from '../shared/brand/quillmor-logo.png';
import { gameArt } from '../main/store/gameArt';
import { call } from '../shared/api/call';
import { matchLanguage } from '../shared/i18n/languages';
import { translateIn } from '../shared/i18n/translate';
import { readPayload, type SpendConfirmPayload } from './payload';

/**
 * The icons of the games the interface knows: the game's own cover art, cut to its square (the
 * word-mark is too wide to read at this size); a game without art gets an empty framed square.
 */
const gameIcon = (gameId: string): string | undefined => gameArt(gameId)?.cover.src;

function scaleMatches(expected: number): boolean {
  return Math.abs(window.devicePixelRatio - expected) <= 0.01;
}

export function ConfirmApp() {
  const [payload] = useState<SpendConfirmPayload | null>(() => readPayload(window.__QLM_SPEND_CONFIRM__));
  if (!payload) return <main className="qlm-confirm" />;
  return <ConfirmPrompt payload={payload} />;
}

function ConfirmPrompt({ payload }: { payload: SpendConfirmPayload }) {
  const { prompt, nonce, dwellMs } = payload;
  const [answered, setAnswered] = useState(false);
  // What became of the answer: the tab of a headless window outlives it, so it says it is done.
  const [outcome, setOutcome] = useState<'accepted' | 'declined' | 'closed' | null>(null);
  const [ready, setReady] = useState(dwellMs === 0);
  // A new key builds the accept button anew, so its progress bar starts from empty.
  const [round, setRound] = useState(0);
  const answeredRef = useRef(false);
  const readyAt = useRef(dwellMs === 0 ? performance.now() : Number.POSITIVE_INFINITY);
  const focusAt = useRef(Number.NEGATIVE_INFINITY);
  const pressAt = useRef(Number.NEGATIVE_INFINITY);
  const hoverAt = useRef(Number.NEGATIVE_INFINITY);
  const timer = useRef<number | undefined>(undefined);
  const decline = useRef<HTMLButtonElement>(null);

  const answer = useCallback(
    (accept: boolean) => {
      if (answeredRef.current) return;
      answeredRef.current = true;
      setAnswered(true);
      window.clearTimeout(timer.current);
      // A refusal (no question open, another window's answer, no command channel) means this
      // window's question is over whichever way: the tab says so rather than a result.
      call('confirm_answer', { nonce, accept }).then(
        () => setOutcome(accept ? 'accepted' : 'declined'),
        () => setOutcome('closed'),
      );
    },
    [nonce],
  );

  const startDwell = useCallback(() => {
    if (answeredRef.current) return;
    window.clearTimeout(timer.current);
    decline.current?.focus();
    if (dwellMs === 0) return;
    readyAt.current = Number.POSITIVE_INFINITY;
    setReady(false);
    setRound((r) => r + 1);
    timer.current = window.setTimeout(() => {
      readyAt.current = performance.now();
      setReady(true);
    }, dwellMs);
  }, [dwellMs]);

  useLayoutEffect(() => {
    const lang = matchLanguage(payload.locale) ?? 'en';
    document.documentElement.lang = payload.locale;
    document.title = prompt.title;
    document.documentElement.dataset.lang = lang;
  }, [payload.locale, prompt.title]);

  useEffect(() => {
    if (!scaleMatches(payload.scaleFactor)) {
      answer(false);
      return;
    }
    startDwell();
    const onResize = () => {
      if (!scaleMatches(payload.scaleFactor)) answer(false);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      e.preventDefault();
      answer(false);
    };
    window.addEventListener('resize', onResize);
    window.addEventListener('focus', startDwell);
    window.addEventListener('blur', startDwell);
    document.addEventListener('visibilitychange', startDwell);
    window.addEventListener('keydown', onKey);
    return () => {
      window.clearTimeout(timer.current);
      window.removeEventListener('resize', onResize);
      window.removeEventListener('focus', startDwell);
      window.removeEventListener('blur', startDwell);
      document.removeEventListener('visibilitychange', startDwell);
      window.removeEventListener('keydown', onKey);
    };
  }, [answer, startDwell, payload.scaleFactor]);

  const onAccept = (e: ReactMouseEvent<HTMLButtonElement>) => {
    if (!scaleMatches(payload.scaleFactor)) {
      answer(false);
      return;
    }
    const after = readyAt.current;
    // Only the player's own hand counts: a keyboard press on a button focused after it became
    // ready, or a pointer that came over it and pressed it after that.
    const own = e.detail === 0 ? focusAt.current > after : pressAt.current > after && hoverAt.current > after;
    if (ready && own) answer(true);
  };

  const icon = gameIcon(prompt.gameId);
  const locale = matchLanguage(payload.locale) ?? 'en';
  return (
    <main className="qlm-confirm">
      <section
        className="confirm-shell"
        role="alertdialog"
        aria-modal="true"
        aria-labelledby="confirm-title"
        aria-describedby="confirm-question confirm-note"
      >
        <img className="confirm-brand" src={logoUrl} alt="" aria-hidden="true" draggable={false} />
        <div className="confirm-game">
          {icon ? (
            <img className="confirm-game-icon" src={icon} alt="" aria-hidden="true" draggable={false} />
          ) : (
            <span className="confirm-game-icon confirm-game-icon-empty" aria-hidden="true" />
          )}
          <span className="confirm-game-name">{prompt.game}</span>
        </div>
        <h1 id="confirm-title" className="confirm-title">
          {prompt.title}
        </h1>
        <p id="confirm-question" className="confirm-question">
          {prompt.question}
        </p>
        <div className="confirm-amounts">
          <div className="confirm-side">
            <span className="confirm-caption">{prompt.spendCaption}</span>
            <span className="confirm-value">{prompt.spend.value}</span>
            <span className="confirm-label">{prompt.spend.label}</span>
          </div>
          <span className="confirm-arrow" role="img" aria-label={translateIn(locale, 'launcher', 'confirm.exchange')}>
            <svg viewBox="0 0 24 24" aria-hidden="true">
              <path d="M4 12h14m-5-5 5 5-5 5" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" strokeLinejoin="round" />
            </svg>
          </span>
          <div className="confirm-side confirm-receive">
            <span className="confirm-caption">{prompt.receiveCaption}</span>
            <span className="confirm-value">{prompt.receive.value}</span>
            <span className="confirm-label">{prompt.receive.label}</span>
          </div>
        </div>
        {outcome ? (
          // In the note's place, so the window keeps its size.
          <p id="confirm-note" className={`confirm-note confirm-done confirm-done-${outcome}`} role="status">
            <svg viewBox="0 0 24 24" aria-hidden="true">
              <path d="m5 12 5 5 9-10" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" strokeLinejoin="round" />
            </svg>
            <span>{translateIn(locale, 'launcher', `confirm.done.${outcome}`)}</span>
          </p>
        ) : (
          <p id="confirm-note" className="confirm-note">
            <svg viewBox="0 0 24 24" aria-hidden="true">
              <path d="M12 3 2 21h20L12 3Zm0 6v5m0 3v.5" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" strokeLinejoin="round" />
            </svg>
            <span>{prompt.note}</span>
          </p>
        )}
        <div className="confirm-actions">
          <button
            ref={decline}
            type="button"
            className="btn btn-secondary btn-lg confirm-decline"
            disabled={answered}
            onClick={() => answer(false)}
          >
            {prompt.cancel}
          </button>
          <button
            key={round}
            type="button"
            className="btn btn-primary btn-lg confirm-accept"
            disabled={answered || !ready}
            data-ready={ready ? 'true' : 'false'}
            style={{ ['--confirm-dwell' as string]: `${dwellMs}ms` }}
            onFocus={() => (focusAt.current = performance.now())}
            onPointerDown={() => (pressAt.current = performance.now())}
            onPointerEnter={() => (hoverAt.current = performance.now())}
            onPointerMove={() => (hoverAt.current = performance.now())}
            onClick={onAccept}
          >
            <span>{prompt.confirm}</span>
            <span className="confirm-progress" aria-hidden="true" />
          </button>
        </div>
      </section>
    </main>
  );
}
