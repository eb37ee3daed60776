import { useState } from 'react';
import { getHost } from '../../shared/bridge/host';
import { HostPromptDialog } from './HostPromptDialog';
import { HostWindows } from './HostWindows';
import { useHostSignals } from './useHostSignals';
import './host.css';

/**
 * What the headless host hands to the main page when no web-view window shows the interface: its
 * prompts, one at a time, and its other windows. In a window of the application there is none.
 */
export function HostLayer() {
  const host = getHost();
  const { prompts, windows } = useHostSignals(host);
  // Answered here: gone at once, whether or not the host still had it.
  const [answered, setAnswered] = useState<ReadonlySet<number>>(new Set());
  if (!host) return null;
  const prompt = prompts.find((p) => !answered.has(p.id));
  return (
    <>
      <HostWindows host={host} windows={windows} />
      {prompt && (
        <HostPromptDialog
          key={prompt.id}
          prompt={prompt}
          onAnswer={(answer) => {
            setAnswered((was) => new Set(was).add(prompt.id));
            void host.answerPrompt(prompt.id, answer).catch(() => undefined);
          }}
        />
      )}
    </>
  );
}
