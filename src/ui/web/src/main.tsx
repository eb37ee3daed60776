import './shared/theme/fonts';
import './main/main.css';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './main/App';

const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <StrictMode>
      <App />
    </StrictMode>,
  );
}
