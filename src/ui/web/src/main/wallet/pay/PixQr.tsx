import { QR_PATH } from '../../../shared/api/checks/payChecks';

/** A QR code from the core's path of its dark modules; nothing is drawn for a path of another form. */
export function PixQr({ path, side, label }: { path: string; side: number; label: string }) {
  if (!QR_PATH.test(path)) return null;
  const size = side * Math.max(5, Math.ceil(300 / side));
  return (
    <svg
      className="pix-qr"
      role="img"
      aria-label={label}
      width={size}
      height={size}
      viewBox={`0 0 ${side} ${side}`}
      shapeRendering="crispEdges"
    >
      <rect width={side} height={side} fill="#fff" />
      <path d={path} fill="#000" />
    </svg>
  );
}
