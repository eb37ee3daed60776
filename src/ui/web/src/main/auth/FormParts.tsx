import { useState, type FormEvent, type ReactNode } from 'react';
import { Banner, Button, ErrorBanner, Field, PasswordToggle } from '../../shared/controls';
import { useI18n } from '../../shared/i18n/useI18n';
import type { ShownError } from './authAction';
import { codeDigits, CODE_LENGTH, factorField, MINIMUM_AGE } from './inputRules';
import type { LegalDocument } from './useLegalVersions';

/** The screen's error, with the captcha retry when the failure asks for a captcha. */
export function AuthErrorBanner({ error, retry }: { error: ShownError; retry?: (() => void) | null }) {
  return <ErrorBanner error={error} onRetryWithCaptcha={retry ?? undefined} />;
}

export function SuccessBanner({ children }: { children: ReactNode }) {
  return <Banner tone="success">{children}</Banner>;
}

export function MutedBanner({ children }: { children: ReactNode }) {
  return <Banner tone="muted">{children}</Banner>;
}

/** A form that never reloads the page and whose submit runs the screen's action. */
export function AuthForm({ onSubmit, children }: { onSubmit: () => void; children: ReactNode }) {
  return (
    <form
      className="auth-form"
      noValidate
      onSubmit={(e: FormEvent) => {
        e.preventDefault();
        onSubmit();
      }}
    >
      {children}
    </form>
  );
}

export function EmailField({ value, onChange, disabled, label }: { value: string; onChange: (v: string) => void; disabled?: boolean; label?: string }) {
  const { t } = useI18n();
  return (
    <Field
      label={label ?? t('common.email')}
      type="email"
      autoComplete="email"
      inputMode="email"
      placeholder={t('common.emailPlaceholder')}
      value={value}
      disabled={disabled}
      onChange={(e) => onChange(e.target.value)}
    />
  );
}

/** A password field, or a password with its confirmation sharing one Show/Hide toggle. */
export function PasswordFields({
  value,
  onChange,
  confirmation,
  onConfirmation,
  label,
  confirmLabel,
  hint,
  autoComplete,
  disabled,
}: {
  value: string;
  onChange: (v: string) => void;
  confirmation?: string;
  onConfirmation?: (v: string) => void;
  label?: string;
  confirmLabel?: string;
  hint?: string;
  autoComplete: 'current-password' | 'new-password';
  disabled?: boolean;
}) {
  const { t } = useI18n();
  const [shown, setShown] = useState(false);
  const toggle = <PasswordToggle shown={shown} onToggle={() => setShown((s) => !s)} />;
  return (
    <>
      <Field
        label={label ?? t('common.password')}
        type={shown ? 'text' : 'password'}
        autoComplete={autoComplete}
        value={value}
        hint={hint}
        disabled={disabled}
        rightAdornment={toggle}
        onChange={(e) => onChange(e.target.value)}
      />
      {onConfirmation && (
        <Field
          label={confirmLabel ?? t('common.confirmPassword')}
          type={shown ? 'text' : 'password'}
          autoComplete="new-password"
          value={confirmation ?? ''}
          disabled={disabled}
          onChange={(e) => onConfirmation(e.target.value)}
        />
      )}
    </>
  );
}

/** A new password with its confirmation, as the reset and the account-securing forms ask for it. */
export function NewPasswordFields({
  value,
  onChange,
  confirmation,
  onConfirmation,
  disabled,
}: {
  value: string;
  onChange: (v: string) => void;
  confirmation: string;
  onConfirmation: (v: string) => void;
  disabled?: boolean;
}) {
  const { t } = useI18n();
  return (
    <PasswordFields
      value={value}
      onChange={onChange}
      confirmation={confirmation}
      onConfirmation={onConfirmation}
      label={t('auth.reset.newPassword')}
      confirmLabel={t('auth.reset.confirmNew')}
      hint={t('common.passwordHint')}
      autoComplete="new-password"
      disabled={disabled}
    />
  );
}

/** The authenticator code that comes with a proof when the account has two-step verification. */
export function FactorCodeField({ value, onChange, disabled }: { value: string; onChange: (v: string) => void; disabled?: boolean }) {
  const { t } = useI18n();
  return (
    <Field
      label={t('auth.mfa.codeLabel')}
      inputMode="numeric"
      autoComplete="one-time-code"
      value={value}
      disabled={disabled}
      onChange={(e) => onChange(factorField(e.target.value))}
    />
  );
}

/** A six-digit code: every change keeps only its digits, at most six. */
/** The code's field; `autoFocus` on a screen whose first task is to type it. */
export function CodeField({
  value,
  onChange,
  disabled,
  label,
  autoFocus,
}: {
  value: string;
  onChange: (v: string) => void;
  disabled?: boolean;
  label?: string;
  autoFocus?: boolean;
}) {
  const { t } = useI18n();
  return (
    <Field
      autoFocus={autoFocus}
      label={label ?? t('common.codeLabel', { count: CODE_LENGTH })}
      inputMode="numeric"
      autoComplete="one-time-code"
      className="code-field"
      value={value}
      disabled={disabled}
      onChange={(e) => onChange(codeDigits(e.target.value))}
    />
  );
}

/** The age and agreement boxes; the document names open the published documents. */
export function ConsentChecks({
  age,
  agree,
  onAge,
  onAgree,
  disabled,
  open,
}: {
  age: boolean;
  agree: boolean;
  onAge: (v: boolean) => void;
  onAgree: (v: boolean) => void;
  disabled: boolean;
  open: (document: LegalDocument) => void;
}) {
  const { t, tRich } = useI18n();
  const link = (document: LegalDocument, key: string) => (
    <button type="button" className="link-button" onClick={() => open(document)}>
      {t(key)}
    </button>
  );
  return (
    <div className="consent-checks">
      <label className="check">
        <input type="checkbox" checked={age} disabled={disabled} onChange={(e) => onAge(e.target.checked)} />
        <span>{t('auth.consent.age', { age: MINIMUM_AGE })}</span>
      </label>
      <label className="check">
        <input type="checkbox" checked={agree} disabled={disabled} onChange={(e) => onAgree(e.target.checked)} />
        <span>{tRich('auth.consent.agree', { terms: link('terms', 'auth.consent.terms'), privacy: link('privacy', 'auth.consent.privacy') })}</span>
      </label>
    </div>
  );
}

export function Divider({ children }: { children: ReactNode }) {
  return (
    <div className="auth-divider" role="separator">
      <span>{children}</span>
    </div>
  );
}

/** The line under a card: a short text and a link-styled button. */
export function AuthFoot({ text, action, onAction, disabled }: { text?: string; action: string; onAction: () => void; disabled?: boolean }) {
  return (
    <p className="auth-foot">
      {text ? <span>{text} </span> : null}
      <button type="button" className="link-button" disabled={disabled} onClick={onAction}>
        {action}
      </button>
    </p>
  );
}

export function SubmitButton({ busy, busyLabel, disabled, children }: { busy: boolean; busyLabel: string; disabled?: boolean; children: ReactNode }) {
  return (
    <Button type="submit" block size="lg" loading={busy} loadingLabel={busyLabel} disabled={disabled}>
      {children}
    </Button>
  );
}
