import { useEffect, useRef, useState } from 'react';
import { useLiveRef } from '../../shared/hooks/useLiveRef';
import { accountApi } from '../../shared/api';
import { Banner, Button, Field } from '../../shared/controls';
import { useI18n } from '../../shared/i18n/useI18n';
import { errorCode, retryAfterSecs } from '../auth/accountErrors';
import { useAuth } from '../auth/AuthProvider';
import { readSession } from '../auth/authTypes';
import { displayNameProblem, NAME_CHECK_DELAY_MS, NAME_HOLD_MAX_S, NAME_INPUT_MAX, NAME_MAX, NAME_MIN } from './displayName';
import { displayNameErrorText } from './nameErrors';
import { markNamePromptSettled } from './namePromptRecord';
import { ReauthForm } from './ReauthForm';

type Availability = 'idle' | 'available' | 'taken' | 'reserved' | 'failed';

/**
 * A new display name: checked against the rules as typed, asked for availability 450 ms after the
 * last keystroke, and saved (through a re-authentication when the service asks for one).
 */
export function DisplayNameForm({ onSaved, onCancel }: { onSaved: (name: string) => void; onCancel?: () => void }) {
  const { t, formatDate } = useI18n();
  const { account, applySession } = useAuth();
  const current = account?.displayName ?? '';
  const [name, setName] = useState('');
  const [checked, setChecked] = useState('');
  const [availability, setAvailability] = useState<Availability>('idle');
  const [checking, setChecking] = useState(false);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [reauth, setReauth] = useState(false);
  const generation = useRef(0);
  const holdUntil = useRef(0);
  const live = useLiveRef();

  useEffect(() => {
    const gen = ++generation.current;
    setAvailability('idle');
    setChecking(false);
    if (name === '') {
      setChecked('');
      return;
    }
    const timer = setTimeout(() => {
      setChecked(name);
      if (displayNameProblem(name) || name === current) return;
      if (Date.now() < holdUntil.current) {
        setAvailability('failed');
        return;
      }
      setChecking(true);
      accountApi.checkDisplayName(name).then(
        (reply) => {
          if (gen !== generation.current) return;
          const r = (reply ?? {}) as { available?: unknown; reason?: unknown };
          setAvailability(r.available === true ? 'available' : r.reason === 'reserved' ? 'reserved' : 'taken');
          setChecking(false);
        },
        (e: unknown) => {
          if (gen !== generation.current) return;
          const wait = retryAfterSecs(e);
          if (wait !== null) holdUntil.current = Date.now() + Math.min(wait, NAME_HOLD_MAX_S) * 1000;
          setAvailability('failed');
          setChecking(false);
        },
      );
    }, NAME_CHECK_DELAY_MS);
    return () => clearTimeout(timer);
  }, [name, current]);

  const rule = name !== '' && name === checked ? displayNameProblem(name) : null;
  const fieldError = rule
    ? t(`account.name.error.rule.${rule}`)
    : name === checked && availability === 'taken'
      ? t('account.name.taken')
      : name === checked && availability === 'reserved'
        ? t('account.name.reserved')
        : null;
  const settledHint =
    name !== '' && name === checked && !displayNameProblem(name)
      ? checking
        ? { text: t('account.name.checking'), tone: 'muted' as const }
        : availability === 'available'
          ? { text: t('account.name.available'), tone: 'ok' as const }
          : availability === 'failed'
            ? { text: t('account.name.checkFailed'), tone: 'muted' as const }
            : null
      : null;
  const hint = settledHint ?? { text: t('account.name.rules', { min: NAME_MIN, max: NAME_MAX }), tone: 'muted' as const };
  const saveDisabled =
    name === '' || displayNameProblem(name) !== null || name === current || availability === 'taken' || availability === 'reserved' || saving;

  const save = async (second: boolean) => {
    setError(null);
    setSaving(true);
    try {
      const reply = await accountApi.setDisplayName(name);
      if (account) void markNamePromptSettled(account.accountId);
      const session = readSession(reply);
      if (session) applySession(session);
      if (live.current) onSaved(session?.account.displayName ?? name);
    } catch (e) {
      if (!live.current) return;
      if (!second && errorCode(e) === 'AUTH_REAUTH_REQUIRED') setReauth(true);
      else setError(displayNameErrorText(e, t, formatDate));
    } finally {
      if (live.current) setSaving(false);
    }
  };

  if (reauth && account) {
    return (
      <ReauthForm
        hasPassword={account.hasPassword !== false}
        mfaEnabled={account.mfaEnabled === true}
        reason={t('account.name.reauth.why')}
        onDone={() => {
          setReauth(false);
          void save(true);
        }}
        onCancel={() => setReauth(false)}
      />
    );
  }

  return (
    <form
      className="name-form"
      noValidate
      onSubmit={(e) => {
        e.preventDefault();
        if (!saveDisabled) void save(false);
      }}
    >
      {error && <Banner tone="danger">{error}</Banner>}
      <Field
        label={t('account.name.label')}
        autoComplete="off"
        spellCheck={false}
        maxLength={NAME_INPUT_MAX}
        autoFocus
        value={name}
        disabled={saving}
        error={fieldError ?? undefined}
        hint={hint.text}
        hintTone={hint.tone}
        onChange={(e) => setName(e.target.value)}
      />
      <div className="name-form-actions">
        <Button type="submit" loading={saving} disabled={saveDisabled}>
          {t('account.name.save')}
        </Button>
        {onCancel && (
          <Button variant="ghost" onClick={onCancel} disabled={saving}>
            {t('common.cancel')}
          </Button>
        )}
      </div>
    </form>
  );
}
