import { useId, type ReactNode } from 'react';
import { Button } from '../../shared/controls';
import { WarningIcon } from '../../shared/controls/icons';
import { core_error_message, parse_core_error } from '../../shared/errors/messages';
import { useI18n } from '../../shared/i18n/useI18n';
import type { ModuleReadState } from './useModuleRead';

/** A section's titled frame. */
export function SectionFrame({ id, title, children, footer }: { id: string; title: string; children: ReactNode; footer?: ReactNode }) {
  const headingId = useId();
  return (
    <section className="kframe game-section" id={`section-${id}`} data-section={id} aria-labelledby={headingId}>
      <h3 className="section-title game-section-title" id={headingId} tabIndex={-1}>
        {title}
      </h3>
      {children}
      {footer}
    </section>
  );
}

/**
 * The frame of a news or patch-notes section by the state of its read: loading, the error with a
 * retry, nothing at all when the module does not serve it, a note when it is not configured, or
 * the content (marked when it is an older copy).
 */
export function ModulePanel({
  id,
  title,
  state,
  onRetry,
  linkError,
  children,
}: {
  id: string;
  title: string;
  state: ModuleReadState;
  onRetry: () => void;
  linkError: string | null;
  children: (content: Record<string, unknown>) => ReactNode;
}) {
  const { t } = useI18n();
  if (state.phase === 'ready' && state.answer.status === 'notServed') return null;
  const footer = linkError ? (
    <p className="feedback bad" role="alert">
      {linkError}
    </p>
  ) : undefined;
  let body: ReactNode;
  if (state.phase === 'loading') {
    body = (
      <div className="module-loading" role="status">
        <span className="spinner" aria-hidden="true" />
        {t('module.loading')}
      </div>
    );
  } else if (state.phase === 'error') {
    body = (
      <div className="module-error">
        <p className="section-desc">
          <WarningIcon width={16} height={16} /> {state.code && parse_core_error(state.code) ? core_error_message(state.code) : t('module.error')}
        </p>
        <Button variant="secondary" size="sm" onClick={onRetry}>
          {t('module.retry')}
        </Button>
      </div>
    );
  } else if (state.answer.status === 'notConfigured' || state.answer.content === null) {
    body = <p className="note">{t('module.notConfigured')}</p>;
  } else {
    body = (
      <>
        {state.answer.stale && <p className="note module-stale">{t('module.stale')}</p>}
        {children(state.answer.content as Record<string, unknown>)}
      </>
    );
  }
  return (
    <SectionFrame id={id} title={title} footer={footer}>
      {body}
    </SectionFrame>
  );
}
