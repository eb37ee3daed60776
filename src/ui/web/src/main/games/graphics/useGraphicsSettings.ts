import { useCallback, useEffect, useState } from 'react';
import { useLiveRef } from '../../../shared/hooks/useLiveRef';
import { restoreGraphicsSettings, saveGraphicsSettings, graphicsSettings } from '../../../shared/api/standalone';
import { core_error_message } from '../../../shared/errors/messages';
import { useI18n } from '../../../shared/i18n/useI18n';
import { apply_graphics_change, changed_settings, form_from_view, type GameSettingsView, type Graphics, type GraphicsKey } from '../graphicsForm';

export type Busy = 'none' | 'save' | 'restore';
export interface Feedback {
  kind: 'ok' | 'bad';
  text: string;
}

const RUNNING = 'CORE_GAME_VIDEO_RUNNING';

/** The game's graphics settings as the card edits them: the core's view, the form, what was touched, and saving or restoring. */
export function useGraphicsSettings() {
  const { t } = useI18n();
  const [view, setView] = useState<GameSettingsView | null>(null);
  const [form, setForm] = useState<Graphics>({});
  const [changed, setChanged] = useState<ReadonlySet<GraphicsKey>>(new Set());
  const [customFps, setCustomFps] = useState(false);
  const [fpsDraft, setFpsDraft] = useState<string | null>(null);
  const [busy, setBusy] = useState<Busy>('none');
  const [feedback, setFeedback] = useState<Feedback | null>(null);
  const [confirmRestore, setConfirmRestore] = useState(false);
  const [loadError, setLoadError] = useState<string | null>(null);
  const alive = useLiveRef();

  const load = useCallback((next: GameSettingsView) => {
    setView(next);
    setForm(form_from_view(next));
    setChanged(new Set());
    setCustomFps(false);
    setFpsDraft(null);
    setLoadError(null);
  }, []);

  useEffect(() => {
    graphicsSettings().then(
      (v) => alive.current && load(v as GameSettingsView),
      (e) => {
        if (!alive.current) return;
        const message = core_error_message(typeof e === 'string' ? e : undefined);
        setLoadError(message || t('graphics.loadFailed'));
      },
    );
    // The view loads once per showing of the card.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const edit = (change: Graphics) => {
    if (!view) return;
    setForm((f) => apply_graphics_change(f, change, view.capabilities));
    setChanged((c) => new Set([...c, ...(Object.keys(change) as GraphicsKey[])]));
    setFeedback(null);
  };

  const fail = (e: unknown, fallback: string) => {
    if (e === RUNNING) setView((v) => (v ? { ...v, running: true } : v));
    setFeedback({ kind: 'bad', text: core_error_message(e) || t(fallback) });
  };

  // Saving and restoring answer with the view as it is on disk now.
  const write = (kind: 'save' | 'restore', call: () => Promise<unknown>, done: string, failed: string) => {
    setBusy(kind);
    setFeedback(null);
    call().then(
      (v) => {
        if (!alive.current) return;
        load(v as GameSettingsView);
        setFeedback({ kind: 'ok', text: t(done) });
        setBusy('none');
      },
      (e) => {
        if (!alive.current) return;
        fail(e, failed);
        setBusy('none');
      },
    );
  };
  const save = () => write('save', () => saveGraphicsSettings(changed_settings(form, changed)), 'graphics.saved', 'graphics.saveFailed');
  const restore = () => {
    setConfirmRestore(false);
    write('restore', restoreGraphicsSettings, 'graphics.restored', 'graphics.restoreFailed');
  };

  return {
    view,
    form,
    changed,
    customFps,
    setCustomFps,
    fpsDraft,
    setFpsDraft,
    busy,
    feedback,
    confirmRestore,
    setConfirmRestore,
    loadError,
    locked: busy !== 'none' || view?.running === true,
    edit,
    save,
    restore,
  };
}

export type GraphicsSettings = ReturnType<typeof useGraphicsSettings>;
