import './shared/theme/fonts';
import './shared/theme/backdrop';
import './confirm/confirm.css';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { ConfirmApp } from './confirm/ConfirmApp';
import { fitWindowToPage } from './confirm/fitWindow';
import { readPayload } from './confirm/payload';
import { matchLanguage } from './shared/i18n/languages';
import { loadTable } from './shared/i18n/tables';

// The prompt's language table comes before its first frame, so no text of it changes once shown.
async function start(): Promise<void> {
  // Before anything shows, so the buttons are never enabled in a window that cuts them.
  fitWindowToPage();
  const locale = matchLanguage(readPayload(window.__QLM_SPEND_CONFIRM__)?.locale ?? '') ?? 'en';
  await loadTable(locale);
  const root = document.getElementById('root');
  if (!root) return;
  createRoot(root).render(
    <StrictMode>
      <ConfirmApp />
    </StrictMode>,
  );
}

void start();
