import './shared/theme/fonts';
import './main/main.css';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './main/App';
import { startLanguages } from './shared/i18n/languageState';
import { uiPrefs, zoomHandOver } from './shared/prefs/uiPrefs';
import { installPointerEffects } from './shared/theme/pointerEffects';

async function start(): Promise<void> {
  await startLanguages();
  await zoomHandOver(uiPrefs.get().scale);
  installPointerEffects();
  const root = document.getElementById('root');
  if (!root) return;
  createRoot(root).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
}

void start();
