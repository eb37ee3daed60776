import markUrl from '../brand/quillmor-mark.png';
import logoUrl from '../brand/quillmor-logo.png';

export function BrandMark({ variant = 'mark', size }: { variant?: 'mark' | 'logo' | 'lockup'; size?: number }) {
  if (variant === 'lockup') {
    return (
      <span className="brand-lockup">
        <img src={logoUrl} alt="" aria-hidden="true" draggable={false} className="brand-wordmark" />
      </span>
    );
  }
  const src = variant === 'logo' ? logoUrl : markUrl;
  return (
    <img
      src={src}
      alt=""
      aria-hidden="true"
      draggable={false}
      className={variant === 'logo' ? 'brand-logo' : 'brand-mark'}
      width={size}
      height={size}
    />
  );
}
