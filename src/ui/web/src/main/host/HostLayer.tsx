import { useState } from 'react';
import { getHost } from '../../shared/bridge/host';
import { HostPromptDialog, type FolderRefusal } from './HostPromptDialog';
import { HostWindows } from './HostWindows';
import { placedWindows } from './placedWindows';
import { useHostSignals } from './useHostSignals';
import { useStore } from '../../shared/prefs/useStore';
import './host.css';

const refusals: readonly string[] = ['dots', 'file', 'link', 'missing', 'relative'];
const isRefusal = (r: unknown): r is FolderRefusal => typeof r === 'string' && refusals.includes(r);

/**
 * What the headless host hands to the main page when no web-view window shows the interface: its
 * prompts, one at a time, and its other windows. In a window of the application there is none.
 */
export function HostLayer() {
  const host = getHost();
  const { prompts, windows, links, dismissLink, dropOffer } = useHostSignals(host);
  // A window whose card a screen shows in its own place has no second card here.
  const placed = useStore(placedWindows);
  // Answered here: gone at once, whether or not the host still had it.
  const [answered, setAnswered] = useState<ReadonlySet<number>>(new Set());
  if (!host) return null;
  const prompt = prompts.find((p) => !answered.has(p.id));
  return (
    <>
      <HostWindows
        host={host}
        windows={windows.filter((w) => !placed.has(w.label))}
        links={links}
        onLinkOpened={dismissLink}
        onOfferUsed={dropOffer}
      />
      {prompt && (
        <HostPromptDialog
          key={prompt.id}
          prompt={prompt}
          onAnswer={(answer) => {
            setAnswered((was) => new Set(was).add(prompt.id));
            void host.answerPrompt(prompt.id, answer).catch(() => undefined);
          }}
          onFolder={(folder) =>
            host.answerPrompt(prompt.id, { folder }).then(
              () => {
                setAnswered((was) => new Set(was).add(prompt.id));
                return null;
              },
              (refused: unknown) => {
                const reason = (refused as { reason?: unknown } | null)?.reason;
                if (isRefusal(reason)) return reason;
                // Gone from the host (answered elsewhere, or the host ended): gone here too.
                setAnswered((was) => new Set(was).add(prompt.id));
                return null;
              },
            )
          }
        />
      )}
    </>
  );
}
