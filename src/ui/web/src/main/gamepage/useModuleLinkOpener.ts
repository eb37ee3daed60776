import { useCallback, useState } from 'react';
import { moduleApi } from '../../shared/api';
import { parse_core_error, core_error_message } from '../../shared/errors/messages';
import { useI18n } from '../../shared/i18n/useI18n';

/**
 * Opens a link of a section's content through the core, which asks the player first and opens
 * only links the content served. A failure's text stands under the section until the next open.
 */
export function useModuleLinkOpener(gameId: string) {
  const { t } = useI18n();
  const [error, setError] = useState<string | null>(null);
  const open = useCallback(
    (url: string) => {
      setError(null);
      moduleApi.openLink(gameId, url).then(
        () => undefined,
        (e: unknown) => setError(parse_core_error(e) ? core_error_message(e) : t('module.link.failed')),
      );
    },
    [gameId, t],
  );
  return { open, error };
}

export type LinkOpener = (url: string) => void;
