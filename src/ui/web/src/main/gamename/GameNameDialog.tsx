import { useEffect, useId, useRef, useState, type FormEvent } from 'react';
import { gameNameApi, type CallFailure } from '../../shared/api';
import { gameNameFailure } from '../../shared/api/callFailure';
import { Button, Dialog } from '../../shared/controls';
import { catalogEntry } from '../../shared/catalog';
import { hasKey } from '../../shared/i18n/translate';
import { useI18n } from '../../shared/i18n/useI18n';
import { AvailabilityChecker, type AvailabilityHint } from './availabilityChecker';
import { checkGameNameLocally, displayGameName, usableRules, type NameRules } from './nameText';

export const NAME_FIELD_MAX = 64;
const NETWORK_CODES: ReadonlySet<string> = new Set(['SERVER_UNAVAILABLE', 'INVALID_RESPONSE']);

type Step = { kind: 'edit' } | { kind: 'claiming' } | { kind: 'done'; name: string; already: boolean };

/** The key of a failed claim's error line. */
export function claimErrorKey(f: CallFailure, has: (key: string) => boolean): string {
  if (f.code === 'ACCOUNT_CHANGED') return 'gamename.error.ACCOUNT_CHANGED_CLAIM';
  if (f.code === 'NAME_INVALID' && f.rule && has(`gamename.error.NAME_INVALID.${f.rule}`)) return `gamename.error.NAME_INVALID.${f.rule}`;
  const key = `gamename.error.${f.code}`;
  return has(key) ? key : 'gamename.error.UNKNOWN';
}

export function GameNameDialog({
  gameId,
  rules,
  suggestion,
  onDone,
  onClose,
}: {
  gameId: string;
  rules: NameRules | null;
  suggestion: string;
  onDone: (name: string) => void;
  onClose: () => void;
}) {
  const { t, locale } = useI18n();
  const has = (key: string) => hasKey(key, 'launcher', locale);
  const fieldId = useId();
  const usable = usableRules(rules);
  const gameName = t(catalogEntry(gameId)?.nameKey ?? 'library.gameTitle');
  const [value, setValue] = useState(suggestion);
  const [step, setStep] = useState<Step>({ kind: 'edit' });
  const [error, setError] = useState<string | null>(null);
  const [hint, setHint] = useState<AvailabilityHint | null>(null);
  const networkFailed = useRef(false);
  const checker = useRef<AvailabilityChecker | null>(null);
  const problem = checkGameNameLocally(value, usable);

  useEffect(() => {
    const c = new AvailabilityChecker(gameId, (v) => checkGameNameLocally(v, usable) !== null, setHint);
    checker.current = c;
    c.edit(suggestion);
    return () => c.stop();
    // The checker lives as long as the dialog: its game, rules and first value never change.
  }, []);

  const finish = (name: string, already: boolean) => {
    checker.current?.stop();
    onDone(name);
    setStep({ kind: 'done', name, already });
  };

  const failWith = (f: CallFailure) => {
    if (NETWORK_CODES.has(f.code)) {
      networkFailed.current = true;
      setError(t('gamename.pending.network'));
    } else setError(t(claimErrorKey(f, has), { seconds: f.retryAfterSecs ?? 60 }));
    setStep({ kind: 'edit' });
  };

  const stateFailure = async (): Promise<{ name: string } | { failure: CallFailure } | null> => {
    try {
      const reply = (await gameNameApi.state(gameId)) as { name: string | null };
      return reply.name !== null ? { name: reply.name } : null;
    } catch (e) {
      return { failure: gameNameFailure(e) };
    }
  };

  const claim = async (e?: FormEvent) => {
    e?.preventDefault();
    if (step.kind !== 'edit') return;
    setStep({ kind: 'claiming' });
    setError(null);
    if (networkFailed.current) {
      const now = await stateFailure();
      if (now && 'name' in now) return finish(now.name, false);
      if (now && 'failure' in now) return failWith(now.failure);
    }
    try {
      const reply = (await gameNameApi.claim(gameId, value)) as { name: string };
      finish(reply.name, false);
    } catch (err) {
      const f = gameNameFailure(err);
      if (f.code !== 'NAME_ALREADY_SET') return failWith(f);
      const now = await stateFailure();
      if (now && 'name' in now) return finish(now.name, true);
      if (now && 'failure' in now) return failWith(now.failure);
      failWith(f);
    }
  };

  const claiming = step.kind === 'claiming';
  const close = () => {
    if (!claiming) onClose();
  };

  if (step.kind === 'done') {
    const shown = displayGameName(step.name);
    return (
      <Dialog title={t('gamename.title', { gameName })} onClose={onClose} footer={<Button onClick={onClose}>{t('gamename.done')}</Button>}>
        <p>{t(step.already ? 'gamename.alreadySet' : 'gamename.chosen')}</p>
        <p className="game-name-result" title={shown}>
          {shown}
        </p>
      </Dialog>
    );
  }

  let line: { text: string; tone: string } | null = null;
  if (problem?.kind === 'length') line = { text: t('gamename.local.length', { min: problem.min, max: problem.max }), tone: 'bad' };
  else if (problem?.kind === 'charset') line = { text: t(`gamename.local.charset.${problem.charset}`), tone: 'bad' };
  else if (hint?.kind === 'checking') line = { text: t('gamename.checking'), tone: 'muted' };
  else if (hint?.kind === 'free') line = { text: t('gamename.free'), tone: 'ok' };
  else if (hint?.kind === 'taken') line = { text: t(`gamename.hint.${hint.reason}`), tone: 'bad' };
  else if (hint?.kind === 'failed') line = { text: t('gamename.hint.failed'), tone: 'muted' };

  return (
    <Dialog
      title={t('gamename.title', { gameName })}
      onClose={close}
      className="game-name-modal"
      footer={
        <>
          <Button variant="secondary" disabled={claiming} onClick={close}>
            {t('gamename.later')}
          </Button>
          <Button type="submit" form={`${fieldId}-form`} disabled={claiming}>
            {claiming ? t('gamename.confirming') : t('gamename.confirm')}
          </Button>
        </>
      }
    >
      <form id={`${fieldId}-form`} className="game-name-form" onSubmit={(e) => void claim(e)}>
        <label className="field" htmlFor={fieldId}>
          <span className="field-label">{t('gamename.label', { gameName })}</span>
        </label>
        <input
          id={fieldId}
          className="input"
          value={value}
          maxLength={NAME_FIELD_MAX}
          disabled={claiming}
          autoComplete="off"
          autoCorrect="off"
          autoCapitalize="off"
          spellCheck={false}
          aria-invalid={error !== null || problem !== null}
          onChange={(e) => {
            setValue(e.target.value);
            setError(null);
            checker.current?.edit(e.target.value);
          }}
        />
        {/* The hints' lines are held (two while a name is suggested), so the form does not move while the player types. */}
        <div className="name-hints" data-lines={suggestion !== '' ? 2 : 1}>
          {suggestion !== '' && value === suggestion && <p className="field-hint">{t('gamename.suggested')}</p>}
          {line && (
            <p className={`field-hint name-hint tone-${line.tone}`} role="status" data-testid="name-hint">
              {line.text}
            </p>
          )}
        </div>
        <p className="note">{t('gamename.warning')}</p>
        <p className="note">{t('gamename.public')}</p>
        {error && (
          <p className="field-error" role="alert">
            {error}
          </p>
        )}
      </form>
    </Dialog>
  );
}
