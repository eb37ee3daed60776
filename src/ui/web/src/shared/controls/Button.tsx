import type { ButtonHTMLAttributes, ReactNode } from 'react';
import { useI18n } from '../i18n/useI18n';

export type ButtonVariant = 'primary' | 'secondary' | 'ghost' | 'danger' | 'discord' | 'google';
export type ButtonSize = 'sm' | 'md' | 'lg';

export interface ButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  variant?: ButtonVariant;
  size?: ButtonSize;
  block?: boolean;
  loading?: boolean;
  loadingLabel?: ReactNode;
}

const VARIANT_CLASS: Record<ButtonVariant, string> = {
  primary: 'btn-primary',
  secondary: 'btn-secondary',
  ghost: 'btn-ghost',
  danger: 'btn-danger',
  discord: 'btn-secondary btn-discord',
  google: 'btn-google',
};

export function Button({
  variant = 'primary',
  size = 'md',
  block = false,
  loading = false,
  loadingLabel,
  disabled = false,
  type = 'button',
  className,
  children,
  ...rest
}: ButtonProps) {
  const { t } = useI18n();
  const classes = ['btn', VARIANT_CLASS[variant]];
  if (size !== 'md') classes.push(`btn-${size}`);
  if (block) classes.push('btn-block');
  if (className) classes.push(className);
  return (
    <button
      {...rest}
      type={type}
      className={classes.join(' ')}
      disabled={disabled || loading}
      aria-busy={loading || undefined}
    >
      {loading ? (
        <>
          <span className="spinner" aria-hidden="true" />
          {loadingLabel ?? t('common.pleaseWait')}
        </>
      ) : (
        children
      )}
    </button>
  );
}
