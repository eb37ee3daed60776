import { Fragment, useEffect, useRef, useState, type FormEvent } from 'react';
import type { HostAnswer, HostPrompt } from '../../shared/bridge/host';
import { Button, Dialog, Field } from '../../shared/controls';
import { useI18n } from '../../shared/i18n/useI18n';
import { foregroundClock } from './foregroundClock';

/**
 * A prompt of the core shown as a dialog of the page: a question with the core's own buttons, or
 * a folder chooser in which the player types the folder's path. Leaving it answers "cancel".
 */
/** Why the host refused a typed folder, as it names it. */
export type FolderRefusal = 'dots' | 'file' | 'link' | 'missing' | 'relative';

export function HostPromptDialog({
  prompt,
  onAnswer,
  onFolder,
}: {
  prompt: HostPrompt;
  onAnswer: (answer: HostAnswer) => void;
  /** Answers with a folder: its refusal when the host did not take it (the dialog stays). */
  onFolder: (folder: string) => Promise<FolderRefusal | null>;
}) {
  const { t } = useI18n();
  const clock = useRef<ReturnType<typeof foregroundClock> | null>(null);
  // The folder the choice is about now, as the host names it; the player changes it from there.
  const [folder, setFolder] = useState(prompt.kind === 'folder' ? (prompt.folder ?? '') : '');
  const [refusal, setRefusal] = useState<FolderRefusal | null>(null);
  const [sending, setSending] = useState(false);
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
    const refusals: Record<FolderRefusal, string> = {
      dots: t('host.folder.refused.dots'),
      file: t('host.folder.refused.file'),
      link: t('host.folder.refused.link'),
      missing: t('host.folder.refused.missing'),
      relative: t('host.folder.refused.relative'),
    };
    const submit = (e: FormEvent) => {
      e.preventDefault();
      if (!path || sending || answered.current) return;
      setSending(true);
      void onFolder(path).then((refused) => {
        setSending(false);
        if (refused) setRefusal(refused);
        else answered.current = true;
      });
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
            <Button type="submit" form={`host-prompt-${prompt.id}`} disabled={!path || sending}>
              {t('host.folder.choose')}
            </Button>
          </>
        }
      >
        <form id={`host-prompt-${prompt.id}`} onSubmit={submit}>
          <Field
            label={t('host.folder.label')}
            hint={t('host.folder.hint')}
            error={refusal ? refusals[refusal] : undefined}
            value={folder}
            id={`host-prompt-${prompt.id}-folder`}
            spellCheck={false}
            autoComplete="off"
            onChange={(e) => {
              setFolder(e.target.value);
              setRefusal(null);
            }}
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
