import { useEffect, useState } from 'react';
import { getLogPaths, openLogFolder } from '../../shared/api/standalone';
import { Button } from '../../shared/controls';
import { error_text } from '../../shared/errors/messages';
import { useI18n } from '../../shared/i18n/useI18n';

type Paths = { state: 'loading' } | { state: 'ready'; root: string } | { state: 'failed'; error: unknown };
type Feedback = { tone: 'ok' | 'bad'; text: string } | null;

export function LogsCard() {
  const { t } = useI18n();
  const [paths, setPaths] = useState<Paths>({ state: 'loading' });
  const [feedback, setFeedback] = useState<Feedback>(null);

  useEffect(() => {
    let gone = false;
    getLogPaths().then(
      (p) => {
        if (!gone) setPaths({ state: 'ready', root: typeof p?.sessionsRoot === 'string' ? p.sessionsRoot : '' });
      },
      (error: unknown) => {
        if (!gone) setPaths({ state: 'failed', error });
      },
    );
    return () => {
      gone = true;
    };
  }, []);

  const root = paths.state === 'ready' ? paths.root : null;

  const copy = async () => {
    if (root === null) return;
    try {
      await navigator.clipboard.writeText(root);
      setFeedback({ tone: 'ok', text: t('settings.copied') });
    } catch {
      setFeedback({ tone: 'bad', text: t('settings.copyFailed') });
    }
  };

  const open = async () => {
    try {
      await openLogFolder();
      setFeedback({ tone: 'ok', text: t('settings.opened') });
    } catch (e) {
      setFeedback({ tone: 'bad', text: error_text(e) });
    }
  };

  return (
    <section className="glass card reveal settings-card" style={{ '--i': 3 } as React.CSSProperties} aria-label={t('settings.logs')}>
      <div className="section">
        <h3 className="section-title">{t('settings.sessionLogs')}</h3>
        {paths.state === 'loading' && <p className="section-desc">{t('common.loading')}</p>}
        {paths.state === 'ready' && (
          <p className="mono truncate settings-path" title={paths.root}>
            {paths.root}
          </p>
        )}
        {paths.state === 'failed' && (
          <p className="status-bad" role="alert">
            {error_text(paths.error)}
          </p>
        )}
        <div className="settings-actions">
          <Button variant="secondary" size="sm" disabled={root === null} onClick={() => void copy()}>
            {t('settings.copyPath')}
          </Button>
          <Button variant="secondary" size="sm" disabled={root === null} onClick={() => void open()}>
            {t('settings.openFolder')}
          </Button>
        </div>
        {feedback && (
          <p className={`feedback ${feedback.tone}`} role={feedback.tone === 'ok' ? 'status' : 'alert'}>
            {feedback.text}
          </p>
        )}
      </div>
    </section>
  );
}
