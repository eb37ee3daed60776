import { Component, type ErrorInfo, type ReactNode } from 'react';
import { reportError } from '../../shared/api';
import { useI18n } from '../../shared/i18n/useI18n';

export const MAX_AUTO_RETRIES = 5;

/** The screens the core takes a failure report for; a report under any other name is refused unlogged. */
export const REPORT_SCREENS = [
  'app', 'home', 'shell', 'store', 'wallet', 'footer', 'library', 'friends', 'account', 'sidebar', 'updates', 'settings',
  'downloads', 'placeholder', 'achievements',
] as const;
export type ReportScreen = (typeof REPORT_SCREENS)[number];
export const STABLE_AFTER_MS = 30_000;

const KINDS: ReadonlySet<string> = new Set([
  'Error',
  'TypeError',
  'RangeError',
  'ReferenceError',
  'SyntaxError',
  'URIError',
  'EvalError',
  'AggregateError',
]);

/** What the core is told about a caught error: only its standard name, never message or stack. */
export function errorKind(error: unknown): string {
  if (error instanceof Error && KINDS.has(error.name)) return error.name;
  return 'Error';
}

export interface ErrorBoundaryProps {
  scope: ReportScreen;
  fallback?: 'window' | 'silent';
  chrome?: ReactNode;
  retryAfterMs?: number;
  stableAfterMs?: number;
  resetKey?: unknown;
  children?: ReactNode;
}

interface State {
  failed: boolean;
  attempt: number;
}

function ErrorCard({ windowed, onRetry }: { windowed: boolean; onRetry: () => void }) {
  const { t } = useI18n();
  return (
    <div role="alert" className={windowed ? 'screen-error is-window' : 'screen-error'}>
      <div className="kframe screen-error-card">
        <h2 className="screen-error-title">{t('errorBoundary.title')}</h2>
        <p className="section-desc">{t('errorBoundary.desc')}</p>
        <button type="button" className="kbtn kbtn-primary" onClick={onRetry}>
          {t('errorBoundary.retry')}
        </button>
      </div>
    </div>
  );
}

/** Keeps a failing region from blanking the window: reports it and shows a card, a screen or nothing. */
export class ErrorBoundary extends Component<ErrorBoundaryProps, State> {
  override state: State = { failed: false, attempt: 0 };
  private autoRetries = 0;
  private retryTimer: ReturnType<typeof setTimeout> | null = null;
  private stableTimer: ReturnType<typeof setTimeout> | null = null;

  static getDerivedStateFromError(): Partial<State> {
    return { failed: true };
  }

  override componentDidCatch(error: unknown, _info: ErrorInfo): void {
    try {
      void reportError(this.props.scope, errorKind(error)).catch(() => undefined);
    } catch {
      // A report that cannot even start must not fail the boundary.
    }
    this.clearStable();
    const { retryAfterMs } = this.props;
    if (retryAfterMs !== undefined && this.autoRetries < MAX_AUTO_RETRIES) {
      this.autoRetries++;
      if (this.retryTimer) clearTimeout(this.retryTimer);
      this.retryTimer = setTimeout(() => {
        this.retryTimer = null;
        this.retry();
      }, retryAfterMs);
    }
  }

  override componentDidUpdate(prev: ErrorBoundaryProps, prevState: State): void {
    if (!Object.is(prev.resetKey, this.props.resetKey)) {
      this.autoRetries = 0;
      if (this.state.failed) {
        this.retry();
        return;
      }
    }
    if (prevState.failed && !this.state.failed && this.autoRetries > 0) {
      this.clearStable();
      this.stableTimer = setTimeout(() => {
        this.stableTimer = null;
        this.autoRetries = 0;
      }, this.props.stableAfterMs ?? STABLE_AFTER_MS);
    }
  }

  override componentWillUnmount(): void {
    if (this.retryTimer) clearTimeout(this.retryTimer);
    this.clearStable();
  }

  private clearStable(): void {
    if (this.stableTimer) clearTimeout(this.stableTimer);
    this.stableTimer = null;
  }

  retry = (): void => {
    this.setState((s) => ({ failed: false, attempt: s.attempt + 1 }));
  };

  override render(): ReactNode {
    const { fallback, chrome, children } = this.props;
    if (!this.state.failed) return <RegionKey key={this.state.attempt}>{children}</RegionKey>;
    if (fallback === 'silent') return null;
    return (
      <>
        <ErrorCard windowed={fallback === 'window'} onRetry={this.retry} />
        {chrome}
      </>
    );
  }
}

// A keyed wrapper, so each retry mounts the region afresh with new state.
function RegionKey({ children }: { children?: ReactNode }) {
  return <>{children}</>;
}
