import './shared/theme/fonts';
import './shared/theme/backdrop';
import './main/main.css';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './main/App';
import { installDragRegions } from './main/titlebar/dragRegions';
import { isHosted } from './shared/bridge/bridge';
import { startLanguages } from './shared/i18n/languageState';
import { uiPrefs, zoomHandOver } from './shared/prefs/uiPrefs';
import { installPointerEffects } from './shared/theme/pointerEffects';

// Only the system languages (800 ms) and the zoom (400 ms) are awaited before the first screen,
// side by side: neither needs the other's answer.
async function start(): Promise<void> {
  await Promise.all([startLanguages(), zoomHandOver(uiPrefs.get().scale)]);
  installPointerEffects();
  if (isHosted()) installDragRegions();
  const root = document.getElementById('root');
  if (!root) return;
  createRoot(root).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
}

void start();
