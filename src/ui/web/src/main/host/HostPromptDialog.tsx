import { Fragment, useEffect, useRef, useState, type FormEvent } from 'react';
import type { HostAnswer, HostPrompt } from '../../shared/bridge/host';
import { Button, Dialog, Field } from '../../shared/controls';
import { useI18n } from '../../shared/i18n/useI18n';
import { foregroundClock } from './foregroundClock';

/**
 * A prompt of the core shown as a dialog of the page: a question with the core's own buttons, or
 * a folder chooser in which the player types the folder's path. Leaving it answers "cancel".
 */
export function HostPromptDialog({ prompt, onAnswer }: { prompt: HostPrompt; onAnswer: (answer: HostAnswer) => void }) {
  const { t } = useI18n();
  const clock = useRef<ReturnType<typeof foregroundClock> | null>(null);
  const [folder, setFolder] = useState('');
  const answered = useRef(false);
  const answer = (a: HostAnswer) => {
    if (answered.current) return;
    answered.current = true;
    onAnswer(a);
  };
  const cancelButton = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    clock.current = foregroundClock();
    // After the dialog took the focus for itself: the folder's field, else the cancel button.
    if (prompt.kind === 'folder') document.getElementById(`host-prompt-${prompt.id}-folder`)?.focus();
    else cancelButton.current?.focus();
    return () => clock.current?.stop();
  }, [prompt.kind, prompt.id]);

  const cancel = () => answer({ cancel: true });

  if (prompt.kind === 'folder') {
    const path = folder.trim();
    const submit = (e: FormEvent) => {
      e.preventDefault();
      if (path) answer({ folder: path });
    };
    return (
      <Dialog
        title={prompt.title}
        onClose={cancel}
        className="host-prompt"
        footer={
          <>
            <button ref={cancelButton} type="button" className="btn btn-secondary" onClick={cancel}>
              {t('common.cancel')}
            </button>
            <Button type="submit" form={`host-prompt-${prompt.id}`} disabled={!path}>
              {t('host.folder.choose')}
            </Button>
          </>
        }
      >
        <form id={`host-prompt-${prompt.id}`} onSubmit={submit}>
          <Field
            label={t('host.folder.label')}
            hint={t('host.folder.hint')}
            value={folder}
            id={`host-prompt-${prompt.id}-folder`}
            spellCheck={false}
            autoComplete="off"
            onChange={(e) => setFolder(e.target.value)}
          />
        </form>
      </Dialog>
    );
  }

  // The cancel button comes first and has the focus, as in the launcher's other questions.
  const buttons = [...prompt.buttons].sort((a, b) => Number(b.id === 'cancel') - Number(a.id === 'cancel'));
  return (
    <Dialog
      title={prompt.title}
      onClose={cancel}
      className="host-prompt"
      footer={buttons.map((b) =>
        b.id === 'cancel' ? (
          <button
            key={b.id}
            ref={cancelButton}
            type="button"
            className="btn btn-secondary"
            onClick={() => answer({ button: b.id, foregroundMs: clock.current?.elapsed() ?? 0 })}
          >
            {b.label}
          </button>
        ) : (
          <Button key={b.id} onClick={() => answer({ button: b.id, foregroundMs: clock.current?.elapsed() ?? 0 })}>
            {b.label}
          </Button>
        ),
      )}
    >
      {prompt.body
        .split(/\n\s*\n/)
        .filter((paragraph) => paragraph.trim() !== '')
        .map((paragraph, i) => (
          <p key={i}>
            {paragraph.split('\n').map((line, j) => (
              <Fragment key={j}>
                {j > 0 && <br />}
                {line}
              </Fragment>
            ))}
          </p>
        ))}
    </Dialog>
  );
}
