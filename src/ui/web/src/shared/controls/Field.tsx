import { useId, type InputHTMLAttributes, type ReactNode } from 'react';
import { useI18n } from '../i18n/useI18n';

export interface FieldProps extends InputHTMLAttributes<HTMLInputElement> {
  label: ReactNode;
  error?: ReactNode;
  hint?: ReactNode;
  hintTone?: 'muted' | 'ok';
  rightAdornment?: ReactNode;
}

export function Field({ label, error, hint, hintTone = 'muted', rightAdornment, id, className, ...rest }: FieldProps) {
  const generated = useId();
  const inputId = id ?? generated;
  const errorId = `${inputId}-error`;
  const hintId = `${inputId}-hint`;
  const hasError = error !== undefined && error !== null && error !== false && error !== '';
  const hasHint = !hasError && hint !== undefined && hint !== null && hint !== '';
  return (
    <div className={className ? `field ${className}` : 'field'}>
      <label className="field-label" htmlFor={inputId}>
        {label}
      </label>
      <div className="field-control">
        <input
          {...rest}
          id={inputId}
          className={rightAdornment ? 'input has-adornment' : 'input'}
          aria-invalid={hasError}
          aria-describedby={hasError ? errorId : hasHint ? hintId : undefined}
        />
        {rightAdornment && <span className="field-adornment">{rightAdornment}</span>}
      </div>
      {hasError ? (
        <p id={errorId} className="field-error" role="alert">
          {error}
        </p>
      ) : hasHint ? (
        <p id={hintId} className={hintTone === 'ok' ? 'field-hint ok' : 'field-hint'}>
          {hint}
        </p>
      ) : null}
    </div>
  );
}

export function PasswordToggle({ shown, onToggle }: { shown: boolean; onToggle: () => void }) {
  const { t } = useI18n();
  return (
    <button
      type="button"
      className="btn btn-ghost btn-sm"
      onClick={onToggle}
      aria-label={t(shown ? 'about.field.hidePassword' : 'about.field.showPassword')}
    >
      {t(shown ? 'about.field.hide' : 'about.field.show')}
    </button>
  );
}
